#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SR_Task;
class SR_TaskProcessingStrategy;

// The tasks of one run. Shared ownership keeps every task of a run alive and in place while the
// GUI thread adds, deletes or reorders tasks of its own list.
using SR_TaskList = std::vector<std::shared_ptr<SR_Task>>;

// Runs the super-resolution page's tasks through the upscaling engine on a worker thread.
//
// The owner hands the worker the tasks of a run with setTasks() before each run; the worker
// keeps its own references until the run ends. The owner starts and ends the worker's thread
// through TaskWorkerThread, whose shutdown deletes the worker and its engine.
class SR_TaskProcessor_QT : public QObject
{
    Q_OBJECT

public:
    // Without a strategy the worker makes the upscaling engine as its child; a given strategy
    // is not owned. Either way the strategy reads stopFlag.
    SR_TaskProcessor_QT(QObject *parent, std::atomic<bool> *stopFlag,
                        SR_TaskProcessingStrategy *strategy = nullptr);
    ~SR_TaskProcessor_QT() override;

    // The tasks of the next run, in order; may be called from any thread.
    void setTasks(SR_TaskList list);
    // Hands every Waiting task to the engine until the list ends or the stop flag is set.
    void processTasks(const SR_TaskList &list);
    // Sets the stop flag; the engine kills its children within a wait slice. Any thread.
    void requestStop();

    SR_TaskProcessingStrategy *strategy;

signals:
    void progress_updataSig(int);
    void completedSig();
    void stopSig();

public slots:
    void run();
    void stop();

private:
    std::atomic<bool> *m_stopFlag;
    std::mutex m_tasksMutex;
    SR_TaskList tasks; // guarded by m_tasksMutex
};
