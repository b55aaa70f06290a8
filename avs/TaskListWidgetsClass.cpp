#include "TaskListWidgetsClass.h"

#include "AVS_TaskProcessor_QT.h"
#include "AVS_Task_QTtool.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "OutputFormat.h"
#include "TaskFileIntake.h"
#include "TaskOutputFolder.h"
#include "TaskQListWidget.h"
#include "ui_TaskListWidgetsClass.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

TaskListWidgetsClass::TaskListWidgetsClass(QWidget *parent)
    : QWidget(parent)
    , engine(nullptr, nullptr)
    , ui(new Ui::TaskListWidgetsClass)
    , outPathKey(QStringLiteral("avs_info/avs_outpath"))
    , settings(ORGANIZATION_Name, APPLICATION_Name)
{
    ui->setupUi(this);
    initOutPath();

    ui->listWidget->addData(&tasks);
    ui->listWidget->reloadData();

    connect(ui->addpushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::openFile);
    connect(ui->drag_pushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::openFile);
    connect(ui->delpushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::del_obj);
    connect(ui->out_path_pushButton, &QPushButton::clicked, this,
            &TaskListWidgetsClass::setOutPath);
    connect(ui->outpath_label_pushButton, &QPushButton::clicked, this, [this] {
        QList<QString> paths{outPath};
        AVS_Task_QTtool::showFileFromFinder(paths);
    });
    connect(ui->avs_setuppushButton, &QPushButton::clicked, this,
            [this] { emit toSettingSpanelQtWidgetsClass_AVS_WIN_Sig(&engine); });
    connect(ui->runpushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::run);
    connect(ui->stoppushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::stop);
    connect(ui->listWidget, &TaskQListWidget::editpushButt, this, [](int tag) { qDebug() << tag; });
    connect(ui->listWidget, &TaskQListWidget::delitemSig, this,
            &TaskListWidgetsClass::update_Drag_ui);

    processor = new AVS_TaskProcessor_QT;
    workerThread.start(processor);
    connect(this, &TaskListWidgetsClass::runSig, processor, &AVS_TaskProcessor_QT::run);
    connect(this, &TaskListWidgetsClass::stopSig, processor, &AVS_TaskProcessor_QT::stop);
    connect(processor, &AVS_TaskProcessor_QT::progress_updataSig, ui->listWidget,
            &TaskQListWidget::updataUI);
    connect(&runControl, &TaskRunControl::poll, ui->listWidget, &TaskQListWidget::updataUI);
    connect(processor, &AVS_TaskProcessor_QT::completedSig, this, &TaskListWidgetsClass::completed);

    ui->Cancel_pIndicator->setColor(Qt::gray);
    ui->Cancel_pIndicator->startAnimation();
    ui->Cancel_pIndicator->hide();
    runControl.setSpinner(ui->Cancel_pIndicator);

    setAcceptDrops(true);
    ui->listWidget->setAcceptDrops(true);
    update_Drag_ui();
}

TaskListWidgetsClass::~TaskListWidgetsClass()
{
    shutdown();
    delete ui;
}

TaskQListWidget *TaskListWidgetsClass::list() const
{
    return ui->listWidget;
}

void TaskListWidgetsClass::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    ui->listWidget->editors().closeAll();
    runControl.stopFlag.store(true);
    // Stop flag, children killed, thread joined: nothing runs on the tasks or the engine now.
    workerThread.shutdown();
    processor = nullptr;
    runControl.finish();
}

void TaskListWidgetsClass::initOutPath()
{
    outPath = TaskOutputFolder::resolve(settings.value(outPathKey).toString());
    TaskOutputFolder::showIn(ui->outpath_label_pushButton, outPath, width());
}

void TaskListWidgetsClass::setOutPath()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::Directory, tr("选择默认保存目录"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return;
    outPath = dialog.selectedUrls().constFirst().toLocalFile();
    settings.setValue(outPathKey, outPath);
    initOutPath();
}

void TaskListWidgetsClass::openFile()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::ExistingFiles, tr("选择视频文件"));
    if (dialog.exec() == QDialog::Accepted)
        add_to_obj(dialog.selectedFiles());
}

void TaskListWidgetsClass::del_obj()
{
    ui->listWidget->del();
}

void TaskListWidgetsClass::update_Drag_ui()
{
    const bool any = !tasks.empty();
    ui->listWidget->setVisible(any);
    ui->Drag_ui_widget->setVisible(!any);
}

void TaskListWidgetsClass::add_to_obj(const QList<QString> &paths)
{
    if (m_shutDown)
        return;
    QList<QString> accepted;
    QList<QString> refused;
    if_load(paths, &accepted, &refused);
    // The window may have closed while the probes waited.
    if (m_shutDown)
        return;
    qDebug() << "ok" << accepted;
    qDebug() << "no" << refused;
    ui->listWidget->setSelect_row(qint64(tasks.size()) - 1);
    ui->listWidget->reloadData();
    QTimer::singleShot(2000, this, [this] { ui->listWidget->updataUI(); });
    TaskFileIntake::warnRefused(this, tr("以下文件不能导入"), refused);
    update_Drag_ui();
}

void TaskListWidgetsClass::if_load(const QList<QString> &paths, QList<QString> *accepted,
                                   QList<QString> *refused)
{
    // Probes run nested event loops: the new tasks join the list only after the last one.
    AVS_TaskList added = TaskFileIntake::probeFiles<AVS_Task>(
        paths,
        [this](AVS_Task &task, const QString &path) {
            if (!AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(path)))
                return false;
            init_avsTask_obj(task);
            return true;
        },
        accepted, refused);
    tasks.insert(tasks.end(), added.begin(), added.end());
}

int TaskListWidgetsClass::getFileList(const QString &folder, QList<QString> *entries)
{
    return TaskFileIntake::getFileList(folder, entries);
}

void TaskListWidgetsClass::init_avsTask_obj(AVS_Task &task)
{
    task.modelKind = 0;
    const QStringList list = settings.value(QSettings_KEY_AVS_OutType_list).toStringList();
    task.modelTypes.clear();
    if (list.isEmpty()) {
        task.modelTypes = {Instrumental, Vocals};
        return;
    }
    for (const QString &entry : list) {
        if (entry == QLatin1String("Instrumental"))
            task.modelTypes.push_back(Instrumental);
        else if (entry == QLatin1String("Vocals"))
            task.modelTypes.push_back(Vocals);
    }
}

void TaskListWidgetsClass::warnModel(const QString &text)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    QPushButton *toSettings = box.addButton(tr("去设置"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == toSettings)
        emit toSettingSpanelQtWidgetsClass_AVS_WIN_Sig(&engine);
}

bool TaskListWidgetsClass::init_AVS_Strategy()
{
    if (!engine.loader) {
        engine.loader = &loader;
        engine.stopFlag = &runControl.stopFlag;
        holder.strategy = &engine;
        const QString instrumental =
            settings.value(QSettings_KEY_AVS_Instrumental_selection_name).toString();
        const QString vocals = settings.value(QSettings_KEY_AVS_Vocals_selection_name).toString();
        engine.loadOxxnModel_Instrumental(instrumental.toUtf8().toStdString());
        engine.loadOxxnModel_Vocals(vocals.toUtf8().toStdString());
    }
    if (!engine.isLoadModel(Instrumental))
        warnModel(tr("instrumental模型加载失败.\n") + tr("背景音乐分离模型加载失败"));
    if (!engine.isLoadModel(Vocals)) {
        warnModel(tr("vocals模型加载失败.\n") + tr("人声分离模型加载失败"));
        return false;
    }
    return engine.isLoadModel(Instrumental);
}

void TaskListWidgetsClass::rejectUnrunnable()
{
    for (const auto &task : tasks) {
        if (task->getState() != TaskState::Waiting)
            continue;
        QString problem;
        {
            const auto lock = task->lockInputs();
            if (task->modelTypes.empty())
                problem = tr("错误!没有选择分离类型");
            else if (task->inTimeMs >= task->outTimeMs)
                problem = tr("错误!开始时间必须早于结束时间");
        }
        if (problem.isEmpty())
            continue;
        task->set_stateError();
        task->setOutInfo(problem.toStdString());
    }
    OutputFormat::refuseUnwritable(tasks);
}

void TaskListWidgetsClass::run()
{
    if (m_shutDown || !init_AVS_Strategy())
        return;
    if (runControl.isRunning() || !TaskOutputFolder::ensureWritable(this, outPath))
        return;
    runControl.begin();
    const std::string folder = outPath.toUtf8().toStdString();
    for (const auto &task : tasks) {
        const auto lock = task->lockInputs();
        task->outDir = folder;
    }
    rejectUnrunnable();
    ui->listWidget->updataUI();
    processor->holder = &holder;
    processor->setTasks(tasks);
    emit runSig();
    qDebug() << "222";
}

void TaskListWidgetsClass::stop()
{
    if (runControl.requestStop())
        emit stopSig();
}

void TaskListWidgetsClass::completed()
{
    ui->listWidget->updataUI();
    runControl.finish();
}

void TaskListWidgetsClass::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "jjj" << event->key();
    if (event->key() == Qt::Key_Delete) {
        ui->listWidget->del();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskListWidgetsClass::dragEnterEvent(QDragEnterEvent *event)
{
    if (TaskFileIntake::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TaskListWidgetsClass::dropEvent(QDropEvent *event)
{
    if (!TaskFileIntake::acceptsDrag(event->mimeData()))
        return;
    add_to_obj(TaskFileIntake::dropPaths(event->mimeData()));
}

void TaskListWidgetsClass::saveOutPath()
{
    settings.setValue(outPathKey, outPath);
}

void TaskListWidgetsClass::saveProject()
{
    if (tasks.empty()) {
        const auto answer =
            QMessageBox::warning(this, tr("警告"), tr("列表为空,是否继续保存"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::No)
            return;
    }
    QString name = projectPath;
    if (name.isEmpty())
        name =
            QFileDialog::getSaveFileName(this, tr("保存工程"), QString(), tr("Files (*.mrvproj)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.close();
    projectPath = name;
    auto *box = new QMessageBox(QMessageBox::Information, QString(), tr("保存成功") + "\n" + name,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(2000, box, &QMessageBox::close);
    box->show();
}

void TaskListWidgetsClass::readProject()
{
    if (!tasks.empty())
        QMessageBox::warning(this, tr("警告"), tr("打开新项目，会覆盖当前项目。是否打开"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

void TaskListWidgetsClass::exportAllSRT() {}

void TaskListWidgetsClass::exportAllTXT() {}

bool TaskListWidgetsClass::isFile_exporQMessageBox(const QList<QString> &paths)
{
    QMessageBox box(this);
    box.setWindowTitle(tr("文件已经存在 是否覆盖"));
    box.setText(paths.join("\n"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("覆盖"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void TaskListWidgetsClass::exportOKQMessageBox(const QList<QString> &succeeded,
                                               const QList<QString> &failed)
{
    const qsizetype total = succeeded.size() + failed.size();
    QString text = tr("成功：") + tr(" %1 / %2").arg(succeeded.size()).arg(total) + "\n" +
                   tr("失败:") + tr(" %1 / %2").arg(failed.size()).arg(total) + "\n";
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
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(outPath);
    if (QFileInfo(outPath).isDir())
        QProcess::startDetached(QStringLiteral("explorer"), {native});
    else
        QProcess::startDetached(QStringLiteral("explorer"), {QStringLiteral("/select,"), native});
#else
    if (QFileInfo(outPath).isDir())
        FileRevealer::openFolder(outPath);
    else
        FileRevealer::reveal({outPath});
#endif
}
