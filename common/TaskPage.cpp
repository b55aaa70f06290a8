/*
 * Runs a tool page: setUpPage stores the form, resolves the output folder, wires buttons and list
 * to the page's slots and starts the worker thread, and run checks the strategy, the folder and
 * the tasks before it signals the worker. Adding files and the run check both wait inside a
 * ChildWait::WindowScope; m_intake and m_check point at that scope only while it lives, so the
 * stop tests can ask it. runControl tracks checking and running and drives the spinner and the row
 * redraws. shutdown, called by the destructor, stops and joins the worker once, guarded by
 * m_shutDown.
 */
#include "TaskPage.h"

#include "AVS_Task_QTtool.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "QProgressIndicator.h"
#include "TaskOutputFolder.h"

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

TaskPage::TaskPage(QWidget *parent, const QString &outPathKey)
    : QWidget(parent)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
    , outPathKey(outPathKey)
{
}

TaskPage::~TaskPage()
{
    // shutdown returns at once when it already ran, so an earlier call makes this one do nothing.
    shutdown();
}

void TaskPage::setUpPage(const Form &form, TaskWorker *worker)
{
    m_form = form;
    initOutPath();
    // The list is rebuilt before any signal is wired, from whatever tasks it is bound to.
    m_form.list->reloadData();

    connect(form.add, &QAbstractButton::clicked, this, &TaskPage::openFile);
    connect(form.dropAreaAdd, &QAbstractButton::clicked, this, &TaskPage::openFile);
    connect(form.del, &QAbstractButton::clicked, this, &TaskPage::del_obj);
    connect(form.chooseFolder, &QAbstractButton::clicked, this, &TaskPage::setOutPath);
    connect(form.folderLabel, &QAbstractButton::clicked, this, [this] {
        QList<QString> paths{outPath};
        AVS_Task_QTtool::showFileFromFinder(paths);
    });
    connect(form.settings, &QAbstractButton::clicked, this, [this] { requestSettings(); });
    connect(form.start, &QAbstractButton::clicked, this, &TaskPage::run);
    connect(form.stop, &QAbstractButton::clicked, this, &TaskPage::stop);
    connect(form.list, &TaskListView::editpushButt, this, [](int tag) { qDebug() << tag; });
    connect(form.list, &TaskListView::delitemSig, this, &TaskPage::update_Drag_ui);

    m_worker = worker;
    // The page starts and stops the worker by signals, not by direct calls.
    workerThread.start(worker);
    connect(this, &TaskPage::runSig, worker, &TaskWorker::run);
    connect(this, &TaskPage::stopSig, worker, &TaskWorker::stop);
    connect(worker, &TaskWorker::progress_updataSig, form.list, &TaskListView::updataUI);
    // Both the worker's progress signal and runControl's poll redraw every row.
    connect(&runControl, &TaskRunControl::poll, form.list, &TaskListView::updataUI);
    connect(worker, &TaskWorker::completedSig, this, &TaskPage::completed);

    form.spinner->setColor(Qt::gray);
    // The spinner is left animating but hidden and handed to runControl.
    form.spinner->startAnimation();
    form.spinner->hide();
    runControl.setSpinner(form.spinner);

    setAcceptDrops(true);
    form.list->setAcceptDrops(true);
    // The list or the drop area shows from the start, by whether any task exists.
    update_Drag_ui();
}

void TaskPage::shutdown()
{
    if (m_shutDown)
        return;
    // Set first, so a second call, or an intake or check still waiting, sees the page as shut
    // down.
    m_shutDown = true;
    // A page that never reached setUpPage has no list and nothing started, so there is nothing to
    // stop.
    if (!m_form.list)
        return;
    m_form.list->editors().shutdown();
    runControl.stopFlag.store(true);
    // Stop flag, children killed, thread joined: nothing runs on the tasks or the engine now.
    workerThread.shutdown();
    m_worker = nullptr;
    // finish comes after the join, so no progress arrives once the run state is cleared.
    runControl.finish();
    // The rows point at the tasks, which go before the page's children do.
    m_form.list->clear();
}

void TaskPage::initOutPath()
{
    outPath = TaskOutputFolder::resolve(settings.value(outPathKey).toString());
    // The label shows the resolved folder, so a fallback default is what the user sees.
    TaskOutputFolder::showIn(m_form.folderLabel, outPath, width());
}

void TaskPage::setOutPath()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::Directory, tr("选择默认保存目录"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return;
    // The choice is stored before initOutPath resolves it, so an unwritable choice stays saved
    // while the page uses the default.
    outPath = dialog.selectedUrls().constFirst().toLocalFile();
    settings.setValue(outPathKey, outPath);
    initOutPath();
}

void TaskPage::openFile()
{
    QFileDialog dialog(this);
    TaskOutputFolder::prepareDialog(dialog, QFileDialog::ExistingFiles, tr("选择视频文件"));
    if (dialog.exec() == QDialog::Accepted)
        add_to_obj(dialog.selectedFiles());
}

void TaskPage::del_obj()
{
    m_form.list->del();
}

void TaskPage::update_Drag_ui()
{
    const bool any = taskCount() > 0;
    // Exactly one of the list and the drop area is visible.
    m_form.list->setVisible(any);
    m_form.dropArea->setVisible(!any);
}

void TaskPage::add_to_obj(const QList<QString> &paths)
{
    if (m_shutDown)
        return;
    QList<QString> accepted;
    QList<QString> refused;
    bool stopped = false;
    {
        // Closing the window, or quitting, ends the walk at the probe that waits.
        const ChildWait::WindowScope closing(this);
        // m_intake lets intakeStopped reach the scope, and it is cleared before the scope ends so
        // no pointer to it outlives it.
        m_intake = &closing;
        if_load(paths, &accepted, &refused);
        stopped = intakeStopped();
        m_intake = nullptr;
    }
    // After a stop the list, the warning and the drop area are left as they are.
    if (stopped)
        return;
    qDebug() << "ok" << accepted;
    qDebug() << "no" << refused;
    // The last row, where new tasks end, becomes current; with 5 tasks that is row 4.
    m_form.list->setSelect_row(qint64(taskCount()) - 1);
    m_form.list->reloadData();
    // A second redraw 2 s later; the page is the context object, so the call is dropped if the
    // page is gone by then.
    QTimer::singleShot(2000, this, [this] { m_form.list->updataUI(); });
    TaskFileIntake::warnRefused(this, tr("以下文件不能导入"), refused);
    update_Drag_ui();
}

bool TaskPage::intakeStopped() const
{
    // Outside a walk m_intake is null and only shutdown counts.
    return m_shutDown || (m_intake && m_intake->interrupted());
}

int TaskPage::getFileList(const QString &folder, QList<QString> *entries)
{
    return TaskFileIntake::getFileList(folder, entries);
}

bool TaskPage::warnToSettings(const QString &text)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    QPushButton *toSettings = box.addButton(tr("去设置"), QMessageBox::ActionRole);
    box.exec();
    // Any way out of the box other than that button gives false and leaves settings unopened.
    if (box.clickedButton() != toSettings)
        return false;
    requestSettings();
    return true;
}

void TaskPage::run()
{
    // A check already running blocks a second Start before anything else is asked.
    if (m_shutDown || runControl.isChecking() || !init_AVS_Strategy())
        return;
    if (runControl.isRunning() || !TaskOutputFolder::ensureWritable(this, outPath))
        return;
    // runCheck lets Stop and window closing act while it waits, so shutdown and a running state
    // are tested again after it.
    if (!runCheck() || m_shutDown || runControl.isRunning())
        return;
    // begin precedes prepareRun, so the run state is set before the worker has work.
    runControl.begin();
    // The folder reaches the run as UTF-8 bytes.
    prepareRun(outPath.toUtf8().toStdString(), *m_worker);
    m_form.list->updataUI();
    emit runSig();
    qDebug() << "222";
}

bool TaskPage::runCheck()
{
    bool ready = false;
    {
        // Closing the window, or quitting, ends the check at the child it waits for, and so
        // does Stop, whose clicks and keys alone act meanwhile.
        ChildWait::WindowScope closing(this);
        closing.letThrough(m_form.stop);
        m_check = &closing;
        // beginCheck comes before the check, so isChecking makes run return early on a second
        // Start meanwhile.
        runControl.beginCheck();
        ready = prepareRunCheck();
        // A check that finished but was stopped counts as not ready.
        ready = ready && !checkStopped();
        m_check = nullptr;
    }
    // endCheck and clearing the checking marks follow the scope's end whatever the result.
    runControl.endCheck();
    m_form.list->showChecking({});
    return ready && !m_shutDown;
}

bool TaskPage::checkStopped() const
{
    return m_shutDown || runControl.checkStopped() || (m_check && m_check->interrupted());
}

void TaskPage::stop()
{
    // The worker is told to stop only when runControl.requestStop returns true.
    if (runControl.requestStop())
        emit stopSig();
}

void TaskPage::completed()
{
    m_form.list->updataUI();
    // The rows are redrawn before the run state ends.
    runControl.finish();
}

void TaskPage::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "jjj" << event->key();
    // Delete deletes the selected tasks; every other key goes on to QWidget.
    if (event->key() == Qt::Key_Delete) {
        m_form.list->del();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskPage::dragEnterEvent(QDragEnterEvent *event)
{
    // Without acceptProposedAction the drag is refused and dropEvent does not follow.
    if (TaskFileIntake::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TaskPage::dropEvent(QDropEvent *event)
{
    if (!TaskFileIntake::acceptsDrag(event->mimeData()))
        return;
    add_to_obj(TaskFileIntake::dropPaths(event->mimeData()));
}

void TaskPage::saveOutPath()
{
    settings.setValue(outPathKey, outPath);
}

void TaskPage::saveProject()
{
    // With an empty list the user is asked first; No, the default button, ends the save.
    if (taskCount() == 0 && QMessageBox::warning(this, tr("警告"), tr("列表为空,是否继续保存"),
                                                 QMessageBox::Yes | QMessageBox::No,
                                                 QMessageBox::No) == QMessageBox::No)
        return;
    // The remembered path is reused, so only the first save asks for a name.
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
    auto *box = new QMessageBox(QMessageBox::Information, QString(), tr("保存成功") + "\n" + name,
                                QMessageBox::Ok, this);
    // The box deletes itself when it closes and closes itself after 2 s, so nothing keeps it
    // afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(2000, box, &QMessageBox::close);
    box->show();
}

void TaskPage::readProject()
{
    if (taskCount() > 0)
        QMessageBox::warning(this, tr("警告"), tr("打开新项目，会覆盖当前项目。是否打开"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

void TaskPage::exportAllSRT() {}

void TaskPage::exportAllTXT() {}

bool TaskPage::isFile_exporQMessageBox(const QList<QString> &paths)
{
    QMessageBox box(this);
    box.setWindowTitle(tr("文件已经存在 是否覆盖"));
    // The paths are listed one per line; Cancel is the default, so Enter does not overwrite.
    box.setText(paths.join("\n"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("覆盖"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void TaskPage::exportOKQMessageBox(const QList<QString> &succeeded, const QList<QString> &failed)
{
    // With 3 succeeded and 1 failed the counts read " 3 / 4" and " 1 / 4", followed by the failed
    // path.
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
    // A folder is opened as such; any other path is handed to reveal.
    if (QFileInfo(outPath).isDir())
        FileRevealer::openFolder(outPath);
    else
        FileRevealer::reveal({outPath});
}
