#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly quit of the application's event loop, so that the
// normal shutdown stops the workers, kills their children and removes temporary folders. The
// handler only writes to a pipe; the quit happens on the thread that owns this object. After
// the first signal the default actions return, so a second one ends the program at once.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
