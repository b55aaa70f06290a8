#pragma once

#include "TaskProcessingStrategy.h"
#include "TaskRunLoop.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

class TaskBasis;

// The worker of a tool page: lives in the page's worker thread and, when run() arrives, hands
// every Waiting task of the run to the engine, then emits completedSig().
//
// Owner's protocol: setTasks() with a snapshot of the page's list, then the queued run signal.
// The worker keeps its own references until the run ends, so the page may add and delete tasks
// meanwhile. The owner starts and ends the thread through TaskWorkerThread, before the engine
// or the tasks are destroyed.
class TaskWorker : public QObject
{
    Q_OBJECT

public:
    using Tasks = std::vector<std::shared_ptr<TaskBasis>>;

    explicit TaskWorker(QObject *parent = nullptr);
    ~TaskWorker() override;

    // The tasks of the next run, in order; any thread.
    void setTasks(Tasks list);
    template<typename TaskList> void setTasks(const TaskList &list)
    {
        setTasks(Tasks(list.begin(), list.end()));
    }
    // Sets the engine's stop flag and kills its child processes; any thread.
    void requestStop();

    // The task loop over any list of shared tasks, with the one text for an unknown failure.
    template<typename TaskList>
    static void processWith(TaskProcessingStrategy *engine, const TaskList &tasks)
    {
        if (!engine)
            return;
        runWaitingTasks(
            tasks, engine->stopFlag, [engine](TaskBasis &task) { engine->processTask(task); },
            unknownErrorText());
    }

signals:
    void progress_updataSig(int);
    void completedSig();
    void stopSig();

public slots:
    void run();
    // Stopping works through the stop flag alone.
    void stop();

protected:
    // The engine of the next run, or null (nothing runs).
    virtual TaskProcessingStrategy *engine() const = 0;

private:
    static std::string unknownErrorText();

    std::mutex m_mutex;
    Tasks m_tasks; // guarded by m_mutex
};
