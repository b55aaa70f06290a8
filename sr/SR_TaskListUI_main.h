#pragma once

#include "SR_TaskProcessor_QT.h"
#include "TaskRunControl.h"
#include "TaskWorkerThread.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

class SR_Task;

namespace Ui {
class SR_TaskListUI_main;
}

// The super-resolution page: the task list, adding and deleting files, the output folder, and
// Start and Stop of the upscaling worker, which runs in a thread of the page's own.
class SR_TaskListUI_main : public QWidget
{
    Q_OBJECT

public:
    explicit SR_TaskListUI_main(QWidget *parent = nullptr);
    ~SR_TaskListUI_main() override;

    void initOutPath();
    void openFile();
    void del_obj();
    void setOutPath();
    void run();
    void stop();
    void update_Drag_ui();
    // Start's model check: every Waiting task needs its model's ".bin" file.
    bool init_AVS_Strategy();
    void add_to_obj(QList<QString> paths);
    void if_load(QList<QString> paths, QList<QString> *accepted, QList<QString> *refused);
    int getFileList(const QString &folder, QList<QString> *entries);

    void init_avsTask_obj(SR_Task &task);
    void saveOutPath();
    void saveProject();
    void readProject();
    void exportAllSRT();
    void exportAllTXT();
    bool isFile_exporQMessageBox(QList<QString> paths);
    void exportOKQMessageBox(QList<QString> succeeded, QList<QString> failed);

    // For the main window's close: closes the editors, stops a run (children killed) and ends
    // the worker thread. The page starts no run afterwards.
    void shutdown();
    bool isRunning() const { return runControl.isRunning(); }

    SR_TaskList tasks; // stable records; the list, the editors and a run point into them
    SR_TaskProcessor_QT *processor = nullptr;
    Ui::SR_TaskListUI_main *ui;
    QString outPath;
    QString outPathKey;
    QSettings settings;
    TaskWorkerThread workerThread;
    TaskRunControl runControl; // running, stop flag, 500 ms poll, spinner
    QString projectPath;

signals:
    void runSig();
    void stopSig();
    void toSettingSpanelQtWidgetsClass_SR_WIN_Sig(SR_TaskProcessor_QT *processor);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void completed();
};
