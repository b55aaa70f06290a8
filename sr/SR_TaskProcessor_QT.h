#pragma once

#include <QObject>

#include <atomic>
#include <mutex>
#include <vector>

class QThread;
class SR_Task;
class SR_TaskProcessingStrategy;

// Runs the super-resolution page's tasks through the upscaling engine on a worker thread.
//
// The owner keeps its tasks at stable addresses (for example in a
// std::vector<std::unique_ptr<SR_Task>>), hands the worker their addresses with setTasks()
// before each run and keeps every one of them alive until completedSig(). The owner connects
// the thread's finished() to the worker's deleteLater() and ends the thread with shutdown(): it
// sets the stop flag (the engine then kills its children within a wait slice), quits the
// thread and waits for it, after which the worker and its engine are gone.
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
    void setTasks(std::vector<SR_Task *> list);
    // Hands every Waiting task to the engine until the list ends or the stop flag is set.
    void processTasks(const std::vector<SR_Task *> &list);
    // Stops a run, then ends the thread the worker lives in. Call it from the owner's thread.
    void shutdown(QThread &thread);

    SR_TaskProcessingStrategy *strategy;

signals:
    void progress_updataSig(int);
    void completedSig();
    void stopSig();

public slots:
    void run();
    void stop();

private:
    bool stopRequested() const;

    std::atomic<bool> *m_stopFlag;
    std::mutex m_tasksMutex;
    std::vector<SR_Task *> tasks; // guarded by m_tasksMutex
};
