#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class UpdateManager;

// Runs an update manager's check_update on a thread of its own, so a slow site never freezes
// the window; finished() comes back on this object's thread. The manager must outlive the
// request thread (the application's one is never freed).
class UpdateCheckTask : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheckTask(UpdateManager &manager, QObject *parent = nullptr);
    // Stops a running check, waiting up to exitWaitMs for it.
    ~UpdateCheckTask() override;

    // Starts the check once; later calls do nothing.
    void start(const QString &productType, const QString &kernelType);
    // Ends a running check: finished() is not emitted any more. Waits up to waitMs for the
    // request thread; one still held up in a host name look-up or a connect is left to end
    // by itself, touching only the manager and its own state.
    void stop(int waitMs);
    bool isRunning() const;

    int exitWaitMs = 1000;

signals:
    void finished(bool offered);

private:
    struct Shared;
    void deliver(bool offered);

    UpdateManager &manager;
    std::shared_ptr<Shared> shared;
    std::thread thread;
};
