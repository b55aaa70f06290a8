#pragma once

#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"
#include "AVS_TaskProcessor.h"
#include "TaskRunControl.h"
#include "TaskWorkerThread.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

class AVS_TaskProcessor_QT;
class TaskQListWidget;

namespace Ui {
class TaskListWidgetsClass;
}

// The audio-separation page: the task list, adding and deleting files, the output folder, and
// Start / Stop of runs in the separation worker's thread.
//
// The tasks have stable addresses (shared records); a run gets a snapshot of the list at
// Start, so adding, deleting or reordering during a run never moves a task under the worker.
class TaskListWidgetsClass : public QWidget
{
    Q_OBJECT

public:
    explicit TaskListWidgetsClass(QWidget *parent = nullptr);
    ~TaskListWidgetsClass() override;

    void initOutPath();
    void openFile();
    void del_obj();
    void setOutPath();
    void run();
    void stop();
    void update_Drag_ui();
    bool init_AVS_Strategy();
    void add_to_obj(const QList<QString> &paths);
    void if_load(const QList<QString> &paths, QList<QString> *accepted, QList<QString> *refused);
    int getFileList(const QString &folder, QList<QString> *entries);
    void init_avsTask_obj(AVS_Task &task);

    // Never called by the window; kept with the page.
    void saveOutPath();
    void saveProject();
    void readProject();
    void exportAllSRT();
    void exportAllTXT();
    bool isFile_exporQMessageBox(const QList<QString> &paths);
    void exportOKQMessageBox(const QList<QString> &succeeded, const QList<QString> &failed);

    // Closes the editors, stops a run (children killed) and ends the worker's thread. The
    // page runs nothing afterwards. Safe to call more than once; the destructor calls it.
    void shutdown();

    bool isRunning() const { return runControl.isRunning(); }
    bool isStopping() const { return runControl.isStopping(); }
    TaskQListWidget *list() const;
    const QString &outputFolder() const { return outPath; }

    AVS_TaskList tasks;
    AVS_TaskProcessor holder;
    AVS_QTLoaderFile loader;
    AVS_MDXNet_ONNX_Strategy engine;

signals:
    void runSig();
    void stopSig();
    void toSettingSpanelQtWidgetsClass_AVS_WIN_Sig(AVS_MDXNet_ONNX_Strategy *engine);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void completed();
    void warnModel(const QString &text);
    // Waiting tasks that cannot run end in Error before the run starts.
    void rejectUnrunnable();

    Ui::TaskListWidgetsClass *ui;
    QString outPath;
    QString outPathKey;
    QSettings settings;
    TaskRunControl runControl;
    QString projectPath;
    bool m_shutDown = false;
    AVS_TaskProcessor_QT *processor = nullptr; // owned by workerThread
    // Last member: it ends before anything the worker points to is destroyed.
    TaskWorkerThread workerThread;
};
