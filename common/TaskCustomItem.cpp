#include "TaskCustomItem.h"

#include "MyImageIcon.h"
#include "TaskBasis.h"
#include "ui_TaskCustomItem.h"

#include <QCoreApplication>

#include <QDebug>
#include <QFileDialog>

TaskCustomItem::TaskCustomItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TaskCustomItem)
{
    ui->setupUi(this);
}

TaskCustomItem::TaskCustomItem(TaskBasis *task, int index)
    : QWidget(nullptr)
    , index(index)
    , task(task)
    , ui(new Ui::TaskCustomItem)
{
    ui->setupUi(this);
    // Lambdas dispatch virtually, so the subclasses' overrides run.
    connect(ui->editpushButt, &QPushButton::clicked, this, [this] { openEditWin(); });
    connect(ui->Relink_pushButton, &QPushButton::clicked, this, [this] { relink_file(); });
}

TaskCustomItem::~TaskCustomItem()
{
    delete ui;
}

void TaskCustomItem::relink_file()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("链接文件"), QString(), tr("Files (*)"));
    if (!path.isEmpty())
        reloadData();
}

void TaskCustomItem::reloadData()
{
    qDebug() << "继承者自己实现";
}

void TaskCustomItem::openEditWin()
{
    qDebug() << "继承者自己实现";
}

void TaskCustomItem::showState(const TaskBasis &t, const char *context, const StateLook (&looks)[6])
{
    if (!MYIMAGE_ICON)
        MYIMAGE_ICON = new MyImageIcon;
    const int state = t.getState();
    if (state < 0 || state >= 6)
        return;
    ui->state_label->setText(QCoreApplication::translate(context, looks[state].text));
    ui->state_image_label->setPixmap(MYIMAGE_ICON->*looks[state].dot);
    if (state == TaskState::Start) {
        ui->progressBar->show();
        ui->progressBar->setValue(int(t.getProgress() * 100.0));
    } else if (state == TaskState::Error) {
        ui->state_label->setToolTip(QString::fromStdString(t.getOutInfo()));
    }
}
