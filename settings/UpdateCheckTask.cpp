/*
 * Runs UpdateManager::check_update on a std::thread and hands the result back through a queued
 * call on the task's own thread. The task and the thread share one Shared block: a done flag and a
 * receiver pointer, both guarded by one mutex. stop() clears the receiver so nothing more is
 * posted, cancels the manager's exchange and waits up to waitMs for done; it joins the thread if
 * done was set and detaches it otherwise. deliver() checks the receiver again, joins the thread
 * and emits finished().
 */
#include "UpdateCheckTask.h"

#include "UpdateManager.h"

#include <QCoreApplication>
#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

// The thread's lambda holds its own shared_ptr to this block, so the block outlives a task whose
// thread was detached.
struct UpdateCheckTask::Shared
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    UpdateCheckTask *receiver = nullptr; // cleared when the result is no longer wanted
};

UpdateCheckTask::UpdateCheckTask(UpdateManager &manager, QObject *parent)
    : QObject(parent)
    , manager(manager)
    , shared(std::make_shared<Shared>())
{
    // Before the application objects go; the destructor may come too late for that.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop(exitWaitMs); });
}

UpdateCheckTask::~UpdateCheckTask()
{
    stop(exitWaitMs);
}

void UpdateCheckTask::start(const QString &productType, const QString &kernelType)
{
    // Returns whenever a thread object is still held, whether it is running or finished but not
    // yet joined.
    if (thread.joinable())
        return;
    shared->receiver = this;
    // The lambda copies the shared_ptr and both strings and takes the manager by pointer, never
    // this, so a detached thread touches only Shared and the manager.
    thread = std::thread([shared = shared, manager = &manager, productType, kernelType] {
        bool offered = false;
        try {
            offered = manager->check_update(productType, kernelType);
        } catch (const std::exception &e) {
            qWarning() << "update check failed:" << e.what();
        } catch (...) {
            qWarning() << "update check failed";
        }
        // The thread sets done and reads receiver under the same lock that stop() uses. Either
        // stop() cleared the receiver first and nothing is posted, or the call is queued before
        // stop() takes the lock, and deliver() then drops it.
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        if (UpdateCheckTask *receiver = shared->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, offered] { receiver->deliver(offered); },
                Qt::QueuedConnection);
        // Wakes a stop() that is waiting in wait_for.
        shared->ended.notify_all();
    });
}

void UpdateCheckTask::stop(int waitMs)
{
    if (!thread.joinable())
        return;
    bool done = false;
    {
        std::unique_lock lock(shared->mutex);
        // Cleared first, under the lock, so the thread can no longer queue a delivery after this
        // point.
        shared->receiver = nullptr;
        if (!shared->done) {
            // Ends the manager's exchange so the thread can reach done within waitMs.
            manager.cancel_check();
            // The predicate guards against spurious wake-ups; with waitMs 0 it returns at once.
            shared->ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                                   [this] { return shared->done; });
        }
        done = shared->done;
    }
    if (done) {
        thread.join();
    } else {
        qWarning() << "update check still running at exit";
        // The detached thread keeps Shared alive through its own copy and finds receiver null, so
        // it posts nothing.
        thread.detach();
    }
}

bool UpdateCheckTask::isRunning() const
{
    // No thread is held: it was never started, or it was already joined or detached.
    if (!thread.joinable())
        return false;
    std::lock_guard lock(shared->mutex);
    return !shared->done;
}

void UpdateCheckTask::deliver(bool offered)
{
    // A result posted just before stop() is dropped.
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->receiver)
            return;
    }
    // The thread sets done before posting, so this join waits only for the thread to leave its
    // lambda.
    if (thread.joinable())
        thread.join();
    emit finished(offered);
}
