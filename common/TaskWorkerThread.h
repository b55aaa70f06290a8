#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

// The worker thread of a tool page and the one way it ends.
//
// start() moves the worker object into a new thread and starts it. shutdown() asks the worker
// to stop (its requestStop(): stop flag set, child processes killed), quits the thread's event
// loop, waits until the thread has ended and then deletes the worker with its children. The
// owner calls shutdown(), or lets the destructor do it, before anything the worker points to
// is destroyed. Call both from the owner's thread.
class TaskWorkerThread
{
public:
    TaskWorkerThread();
    ~TaskWorkerThread();
    TaskWorkerThread(const TaskWorkerThread &) = delete;
    TaskWorkerThread &operator=(const TaskWorkerThread &) = delete;

    // Worker: a QObject without a parent that has requestStop(), callable from any thread.
    template<typename Worker> void start(Worker *worker)
    {
        startWorker(worker, [worker] { worker->requestStop(); });
    }

    // Stop, quit, join, delete the worker. Later calls do nothing.
    void shutdown();

    QThread &thread() { return m_thread; }
    bool isRunning() const { return m_thread.isRunning(); }
    // The worker until shutdown(), then null.
    QObject *worker() const { return m_worker; }

private:
    void startWorker(QObject *worker, std::function<void()> requestStop);

    QThread m_thread;
    QPointer<QObject> m_worker;
    std::function<void()> m_requestStop;
};
