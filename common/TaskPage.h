#pragma once

#include "ChildWait.h"
#include "TaskFileIntake.h"
#include "TaskListView.h"
#include "TaskRunControl.h"
#include "TaskWorker.h"
#include "TaskWorkerThread.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QProgressIndicator;
class QPushButton;

// The part of a tool page that both tools share: adding files (probe walk with the window
// painting, refused-files warning, rows rebuilt), drag and drop, the Delete key, the output
// folder, Start (model check, folder stamped, pre-run check, snapshot to the worker), Stop,
// completion, and the one shutdown. TaskPageOf holds the tasks; the tool's page supplies its
// form, probe, checks and worker.
//
// The tasks have stable addresses (shared records); a run gets a snapshot of the list at
// Start, so adding, deleting or reordering during a run never moves a task under the worker.
class TaskPage : public QWidget
{
    Q_OBJECT

public:
    TaskPage(QWidget *parent, const QString &outPathKey);
    ~TaskPage() override;

    void initOutPath();
    void openFile();
    void del_obj();
    void setOutPath();
    void run();
    void stop();
    void update_Drag_ui();
    void add_to_obj(const QList<QString> &paths);
    int getFileList(const QString &folder, QList<QString> *entries);

    // Never called by the window; kept with the page.
    void saveOutPath();
    void saveProject();
    void readProject();
    void exportAllSRT();
    void exportAllTXT();
    bool isFile_exporQMessageBox(const QList<QString> &paths);
    void exportOKQMessageBox(const QList<QString> &succeeded, const QList<QString> &failed);

    // Closes the editors, stops a run (children killed), ends the worker's thread and drops
    // the rows. The page runs nothing afterwards. Safe to call more than once; the tool's
    // destructor calls it before anything the worker points to goes.
    void shutdown();

    bool isRunning() const { return runControl.isRunning(); }
    bool isStopping() const { return runControl.isStopping(); }
    const QString &outputFolder() const { return outPath; }

    TaskRunControl runControl; // running, stop flag, 500 ms poll, spinner

signals:
    void runSig();
    void stopSig();

protected:
    // The widgets of a page's form that the shared part drives; both forms name them alike.
    struct Form
    {
        QAbstractButton *add;
        QAbstractButton *dropAreaAdd;
        QAbstractButton *del;
        QAbstractButton *chooseFolder;
        QPushButton *folderLabel;
        QAbstractButton *settings;
        QAbstractButton *start;
        QAbstractButton *stop;
        TaskListView *list;
        QProgressIndicator *spinner;
        QWidget *dropArea;
    };
    template<typename Ui> static Form formOf(Ui *ui)
    {
        return {ui->addpushButton,
                ui->drag_pushButton,
                ui->delpushButton,
                ui->out_path_pushButton,
                ui->outpath_label_pushButton,
                ui->avs_setuppushButton,
                ui->runpushButton,
                ui->stoppushButton,
                ui->listWidget,
                ui->Cancel_pIndicator,
                ui->Drag_ui_widget};
    }
    // Wires the form and starts the worker (no parent) in the page's thread.
    void setUpPage(const Form &form, TaskWorker *worker);

    // The worker until shutdown(), then null.
    TaskWorker *worker() const { return m_worker; }
    // The page has shut down, or a probe of the files being added was interrupted (the window
    // closed, the application quit): the walk probes and adds nothing more.
    bool intakeStopped() const;
    // The warning of a failed model check with its button to the settings tab; true when the
    // user asked for the settings (requestSettings() has run then).
    bool warnToSettings(const QString &text);

    // Start's model check (also during a run): false, after saying why, when nothing may run.
    virtual bool init_AVS_Strategy() = 0;
    // Start, before the pre-run check: what that check needs of child processes, asked outside
    // the tasks' locks while the window paints, the spinner shows and Stop alone takes clicks
    // and keys; rows may say which tasks it checks (TaskListView::showChecking). False when
    // checkStopped(): nothing runs then.
    virtual bool prepareRunCheck() { return true; }
    // Stop was clicked during Start's check, or the check's wait was interrupted (the window
    // closed, the application quit), or the page has shut down.
    bool checkStopped() const;
    // Opens the tool's settings tab.
    virtual void requestSettings() = 0;
    // The probe walk over the added paths: the accepted tasks are kept after the last probe.
    virtual void if_load(const QList<QString> &paths, QList<QString> *accepted,
                         QList<QString> *refused) = 0;
    virtual size_t taskCount() const = 0;
    // Start, after the model check: the folder into every task, Waiting tasks that cannot
    // run to Error, the snapshot to the worker.
    virtual void prepareRun(const std::string &folder, TaskWorker &worker) = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    QSettings settings;

private:
    void completed();
    // Start's check: prepareRunCheck() in its window scope. True when the run may start.
    bool runCheck();

    Form m_form{};
    QString outPath;
    QString outPathKey;
    QString projectPath;
    bool m_shutDown = false;
    const ChildWait::WindowScope *m_intake = nullptr; // while files are added
    const ChildWait::WindowScope *m_check = nullptr;  // while Start checks
    TaskWorker *m_worker = nullptr;                   // owned by workerThread
    // Last member: it ends before anything the worker points to is destroyed.
    TaskWorkerThread workerThread;
};

// A tool page over its std::vector<std::shared_ptr<Task>>.
template<typename Task> class TaskPageOf : public TaskPage
{
public:
    using TaskList = std::vector<std::shared_ptr<Task>>;
    using TaskPage::TaskPage;

    TaskList tasks;

protected:
    // Fills a new task from the file; false refuses it.
    virtual bool probe(Task &task, const QString &path) = 0;
    // Why a Waiting task cannot run (read under its input lock); empty when it can.
    virtual QString runProblem(const Task &task) const = 0;

    void if_load(const QList<QString> &paths, QList<QString> *accepted,
                 QList<QString> *refused) override
    {
        // Probes run nested event loops: the new tasks join the list only after the last one.
        TaskList added = TaskFileIntake::probeFiles<Task>(
            paths, [this](Task &task, const QString &path) { return probe(task, path); }, accepted,
            refused, [this] { return intakeStopped(); });
        tasks.insert(tasks.end(), added.begin(), added.end());
    }

    size_t taskCount() const override { return tasks.size(); }

    void prepareRun(const std::string &folder, TaskWorker &worker) override
    {
        for (const auto &task : tasks) {
            QString problem;
            {
                const auto lock = task->lockInputs();
                task->outDir = folder;
                if (task->getState() == TaskState::Waiting)
                    problem = runProblem(*task);
            }
            int waiting = TaskState::Waiting;
            if (!problem.isEmpty() &&
                task->state.compare_exchange_strong(waiting, TaskState::Error))
                task->setOutInfo(problem.toStdString());
        }
        worker.setTasks(tasks);
    }
};
