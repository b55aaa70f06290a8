/*
 * A task-list row drawn from its task. reloadData shows the name, hides the relink button and the
 * progress bar, lets the subclass fill in details through showDetails, then shows the state text,
 * dot and progress from the look table. The edit button goes through openEditWin to an editor
 * registry, which builds the editor with the subclass's makeEditor.
 */
#include "TaskCustomItem.h"

#include "MyImageIcon.h"
#include "TaskBasis.h"
#include "TaskEditorRegistry.h"
#include "TaskEditorWindow.h"
#include "ui_TaskCustomItem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>

// This form only builds the widgets: no task, no looks and no button connections.
TaskCustomItem::TaskCustomItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TaskCustomItem)
{
    ui->setupUi(this);
}

TaskCustomItem::TaskCustomItem(TaskBasis *task, int index, const char *context,
                               const StateLook *looks)
    : QWidget(nullptr)
    , index(index)
    , task(task)
    , ui(new Ui::TaskCustomItem)
    , m_context(context)
    , m_looks(looks)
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
    // The shared icon set is created on the first draw, before showState reads its dots.
    if (!MYIMAGE_ICON)
        MYIMAGE_ICON = new MyImageIcon;
    if (!task)
        return;
    ui->name_label->setText(QString::fromStdString(task->getName()));
    ui->Relink_pushButton->hide();
    ui->progressBar->hide();
    showDetails(*task);
    showState(*task);
}

void TaskCustomItem::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    reloadData();
}

void TaskCustomItem::openEditWin()
{
    // The signal is emitted even for a row without a task.
    emit editpushButt(index);
    if (!task)
        return;
    if (!editors) {
        // A row outside a list keeps its editor itself.
        editors = new TaskEditorRegistry(this);
        // Only a registry the row made itself is connected here, so its editor's close redraws
        // this row.
        connect(editors, &TaskEditorRegistry::editorClosed, this, [this] { reloadData(); });
    }
    TaskBasis *edited = task;
    // Making the editor may wait for ffmpeg; a row that a shutdown drops meanwhile is deleted
    // only after the wait (ChildWait), and open() then gives no editor.
    editor = editors->open(edited, [this, edited] { return makeEditor(edited); });
}

void TaskCustomItem::showDetails(const TaskBasis &)
{
    qDebug() << "继承者自己实现";
}

TaskEditorWindow *TaskCustomItem::makeEditor(TaskBasis *)
{
    return nullptr;
}

void TaskCustomItem::showState(const TaskBasis &t)
{
    const int state = t.getState();
    // Only states 0 to 5 have an entry in the six-entry table; any other state, or a row without a
    // table, leaves the state as last drawn.
    if (!m_looks || state < 0 || state >= 6)
        return;
    if (state == TaskState::Waiting && m_checking)
        ui->state_label->setText(tr("检查中"));
    else
        ui->state_label->setText(QCoreApplication::translate(m_context, m_looks[state].text));
    ui->state_image_label->setPixmap(MYIMAGE_ICON->*m_looks[state].dot);
    if (state == TaskState::Start) {
        ui->progressBar->show();
        // Progress runs from 0 to 1, so 0.42 shows as 42.
        ui->progressBar->setValue(int(t.getProgress() * 100.0));
    } else if (state == TaskState::Error) {
        ui->state_label->setToolTip(QString::fromStdString(t.getOutInfo()));
    }
}
