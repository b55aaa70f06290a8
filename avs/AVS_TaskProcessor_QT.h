#pragma once

#include "AVS_TaskProcessor.h"

#include <QObject>

#include <mutex>

// The separation worker: lives in its own thread and runs the task loop when run() arrives.
//
// Owner's protocol: setTasks() with a snapshot of the tasks' list, then the queued run signal;
// completedSig() reports the end. The owner starts and ends the worker's thread through
// TaskWorkerThread, before the engine or the holder is destroyed.
class AVS_TaskProcessor_QT : public QObject
{
    Q_OBJECT

public:
    explicit AVS_TaskProcessor_QT(QObject *parent = nullptr);
    ~AVS_TaskProcessor_QT() override;

    // The tasks of the next run. The worker keeps its own references until the run ends.
    void setTasks(AVS_TaskList list);
    // Sets the engine's stop flag and kills its child processes; any thread.
    void requestStop();

    AVS_TaskProcessor *holder = nullptr; // not owned

signals:
    void progress_updataSig(int);
    void completedSig();
    void stopSig();

public slots:
    void run();
    void stop();

private:
    std::mutex m_mutex;
    AVS_TaskList m_tasks; // guarded by m_mutex
};
