#include "SR_TaskListUI_main.h"

#include "AVS_Task_QTtool.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "OutputFormat.h"
#include "SR_Task.h"
#include "SR_TaskQListWidget.h"
#include "TaskEditorRegistry.h"
#include "TaskFileIntake.h"
#include "TaskOutputFolder.h"
#include "ui_SR_TaskListUI_main.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

SR_TaskListUI_main::SR_TaskListUI_main(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SR_TaskListUI_main)
    , outPathKey(QStringLiteral("sr_info/sr_outpath"))
    , settings(ORGANIZATION_Name, APPLICATION_Name)
{
    ui->setupUi(this);
    initOutPath();

    ui->listWidget->addData(&tasks);
    ui->listWidget->reloadData();

    connect(ui->addpushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::openFile);
    connect(ui->drag_pushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::openFile);
    connect(ui->delpushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::del_obj);
    connect(ui->out_path_pushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::setOutPath);
    connect(ui->outpath_label_pushButton, &QPushButton::clicked, this, [this] {
        QList<QString> paths{outPath};
        AVS_Task_QTtool::showFileFromFinder(paths);
    });
    connect(ui->avs_setuppushButton, &QPushButton::clicked, this,
            [this] { emit toSettingSpanelQtWidgetsClass_SR_WIN_Sig(processor); });
    connect(ui->runpushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::run);
    connect(ui->stoppushButton, &QPushButton::clicked, this, &SR_TaskListUI_main::stop);
    connect(ui->listWidget, &SR_TaskQListWidget::editpushButt, this,
            [](int tag) { qDebug() << tag; });
    connect(ui->listWidget, &SR_TaskQListWidget::delitemSig, this,
            &SR_TaskListUI_main::update_Drag_ui);

    processor = new SR_TaskProcessor_QT(nullptr, &runControl.stopFlag);
    workerThread.start(processor);
    connect(this, &SR_TaskListUI_main::runSig, processor, &SR_TaskProcessor_QT::run);
    connect(this, &SR_TaskListUI_main::stopSig, processor, &SR_TaskProcessor_QT::stop);
    connect(processor, &SR_TaskProcessor_QT::progress_updataSig, ui->listWidget,
            &SR_TaskQListWidget::updataUI);
    connect(&runControl, &TaskRunControl::poll, ui->listWidget, &SR_TaskQListWidget::updataUI);
    connect(processor, &SR_TaskProcessor_QT::completedSig, this, &SR_TaskListUI_main::completed);

    ui->Cancel_pIndicator->setColor(Qt::gray);
    ui->Cancel_pIndicator->startAnimation();
    ui->Cancel_pIndicator->hide();
    runControl.setSpinner(ui->Cancel_pIndicator);

    setAcceptDrops(true);
    ui->listWidget->setAcceptDrops(true);
    update_Drag_ui();
}

SR_TaskListUI_main::~SR_TaskListUI_main()
{
    // Nothing may outlive the tasks it points to: editors first, then the run and its thread,
    // then the rows (the page's children would go only after the tasks).
    shutdown();
    ui->listWidget->clear();
    delete ui;
}

void SR_TaskListUI_main::shutdown()
{
    ui->listWidget->editors->closeAll();
    workerThread.shutdown();
    processor = nullptr;
    if (runControl.isRunning())
        runControl.finish();
}

void SR_TaskListUI_main::initOutPath()
{
    outPath = TaskOutputFolder::resolve(settings.value(outPathKey).toString());
    TaskOutputFolder::showIn(ui->outpath_label_pushButton, outPath, width());
}

void SR_TaskListUI_main::openFile()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::ExistingFiles, tr("选择视频文件"));
    if (dialog.exec() == QDialog::Accepted)
        add_to_obj(dialog.selectedFiles());
}

void SR_TaskListUI_main::del_obj()
{
    ui->listWidget->del();
}

void SR_TaskListUI_main::setOutPath()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::Directory, tr("选择默认保存目录"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return;
    outPath = dialog.selectedUrls().first().toLocalFile();
    settings.setValue(outPathKey, outPath);
    initOutPath();
}

void SR_TaskListUI_main::update_Drag_ui()
{
    const bool any = !tasks.empty();
    ui->listWidget->setVisible(any);
    ui->Drag_ui_widget->setVisible(!any);
}

bool SR_TaskListUI_main::init_AVS_Strategy()
{
    if (tasks.empty())
        return true;
    bool failed = false;
    for (const std::shared_ptr<SR_Task> &task : tasks) {
        if (task->getState() != TaskState::Waiting)
            continue;
        QString modelFile;
        {
            const auto lock = task->lockInputs();
            modelFile = task->modelDir + "/" + task->modelName + ".bin";
        }
        if (QFile::exists(modelFile))
            continue;
        qDebug() << "文件不存在";
        // Only a task still Waiting: one the worker has just taken is left to the worker.
        int waiting = TaskState::Waiting;
        if (task->state.compare_exchange_strong(waiting, TaskState::Error))
            task->setOutInfo(tr("模型文件没有找到").toStdString());
        ui->listWidget->updataUI();
        failed = true;
    }
    if (!failed)
        return true;

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(tr("错误!模型文件未设置好,不能进行继续.") + "\n" +
                tr("需要去设置模型文件路径,然后重新添加文件."));
    QPushButton *toSettings = box.addButton(tr("去设置"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == toSettings)
        emit toSettingSpanelQtWidgetsClass_SR_WIN_Sig(processor);
    return false;
}

void SR_TaskListUI_main::run()
{
    if (!init_AVS_Strategy())
        return;
    if (!processor || runControl.isRunning())
        return;
    if (!TaskOutputFolder::ensureWritable(this, outPath))
        return;
    runControl.begin();
    const std::string folder = outPath.toStdString();
    for (const std::shared_ptr<SR_Task> &task : tasks) {
        const auto lock = task->lockInputs();
        task->outDir = folder;
    }
    OutputFormat::refuseUnwritable(tasks);
    // The worker walks its own copy: the page may add and delete tasks meanwhile.
    processor->setTasks(tasks);
    emit runSig();
    qDebug() << "222";
}

void SR_TaskListUI_main::stop()
{
    if (runControl.requestStop())
        emit stopSig();
}

void SR_TaskListUI_main::completed()
{
    ui->listWidget->updataUI();
    runControl.finish();
}

void SR_TaskListUI_main::add_to_obj(QList<QString> paths)
{
    QList<QString> accepted;
    QList<QString> refused;
    if_load(paths, &accepted, &refused);
    qDebug() << "ok" << accepted;
    qDebug() << "no" << refused;
    ui->listWidget->setSelect_row(qint64(tasks.size()) - 1);
    ui->listWidget->reloadData();
    QTimer::singleShot(2000, this, [this] { ui->listWidget->updataUI(); });
    TaskFileIntake::warnRefused(this, tr("以下文件不能导入"), refused);
    update_Drag_ui();
}

void SR_TaskListUI_main::if_load(QList<QString> paths, QList<QString> *accepted,
                                 QList<QString> *refused)
{
    const auto probe = [](SR_Task &task, const QString &path) {
        return AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(path));
    };
    // Appended after the last probe: a probe's nested event loop may redraw the rows.
    SR_TaskList added;
    for (const QString &path : paths) {
        if (!path.isEmpty() && QFileInfo(path).isDir()) {
            // A folder adds nothing; say so rather than ignore it.
            getFileList(path, nullptr);
            if (refused)
                refused->append(path);
            continue;
        }
        for (auto &task : TaskFileIntake::probeFiles<SR_Task>({path}, probe, accepted, refused))
            added.push_back(std::move(task));
    }
    tasks.insert(tasks.end(), added.begin(), added.end());
}

int SR_TaskListUI_main::getFileList(const QString &folder, QList<QString> *entries)
{
    return TaskFileIntake::getFileList(folder, entries);
}

void SR_TaskListUI_main::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "jjj" << event->key();
    if (event->key() == Qt::Key_Delete) {
        ui->listWidget->del();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SR_TaskListUI_main::dragEnterEvent(QDragEnterEvent *event)
{
    if (TaskFileIntake::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void SR_TaskListUI_main::dropEvent(QDropEvent *event)
{
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return;
    add_to_obj(TaskFileIntake::dropPaths(event->mimeData()));
}

void SR_TaskListUI_main::init_avsTask_obj(SR_Task &) {}

void SR_TaskListUI_main::saveOutPath()
{
    settings.setValue(outPathKey, outPath);
}

void SR_TaskListUI_main::saveProject()
{
    if (tasks.empty() && QMessageBox::warning(this, tr("警告"), tr("列表为空,是否继续保存"),
                                              QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::No) == QMessageBox::No)
        return;
    QString name = projectPath;
    if (name.isEmpty())
        name = QFileDialog::getSaveFileName(this, tr("保存工程"), QString(),
                                            QStringLiteral("Files (*.mrvproj)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.close();
    projectPath = name;
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), tr("保存成功") + "\n" + name,
                                QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(2000, box, &QWidget::close);
    box->exec();
}

void SR_TaskListUI_main::readProject()
{
    if (!tasks.empty())
        QMessageBox::warning(this, tr("警告"), tr("打开新项目，会覆盖当前项目。是否打开"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

void SR_TaskListUI_main::exportAllSRT() {}

void SR_TaskListUI_main::exportAllTXT() {}

bool SR_TaskListUI_main::isFile_exporQMessageBox(QList<QString> paths)
{
    QMessageBox box(this);
    box.setWindowTitle(tr("文件已经存在 是否覆盖"));
    QString text;
    for (const QString &path : paths)
        text += path + "\n";
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("覆盖"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    return box.exec() == QMessageBox::Ok;
}

void SR_TaskListUI_main::exportOKQMessageBox(QList<QString> succeeded, QList<QString> failed)
{
    const qsizetype total = succeeded.size() + failed.size();
    QString text = tr("成功：") + QStringLiteral(" %1 / %2").arg(succeeded.size()).arg(total) +
                   "\n" + tr("失败:") + QStringLiteral(" %1 / %2").arg(failed.size()).arg(total) +
                   "\n";
    for (const QString &path : failed)
        text += path + "\n";
    QMessageBox box(this);
    box.setWindowTitle(tr("导出统计"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("显示输出文件夹"));
    box.button(QMessageBox::Cancel)->setText(tr("关闭"));
    if (box.exec() != QMessageBox::Ok)
        return;
    if (QFileInfo(outPath).isDir())
        FileRevealer::openFolder(outPath);
    else
        FileRevealer::reveal({outPath});
}
