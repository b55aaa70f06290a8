/*
 * Owns the worker's QThread. startWorker() moves the worker in and starts the thread, and
 * shutdown() stops, joins and deletes it.
 */
#include "TaskWorkerThread.h"

TaskWorkerThread::TaskWorkerThread() = default;

TaskWorkerThread::~TaskWorkerThread()
{
    shutdown();
}

void TaskWorkerThread::startWorker(QObject *worker, std::function<void()> requestStop)
{
    m_worker = worker;
    m_requestStop = std::move(requestStop);
    worker->moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

void TaskWorkerThread::shutdown()
{
    if (m_requestStop) {
        m_requestStop();
        // Cleared so that a second shutdown() does not ask a deleted worker to stop.
        m_requestStop = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: nothing runs in the worker any more.
    delete m_worker.data();
    m_worker = nullptr;
}
