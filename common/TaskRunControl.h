#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>

class QProgressIndicator;

// The run protocol both tool pages share: the running flag and the stop flag, set together at
// Start; the 500 ms poll while a run goes on; the spinner shown from Stop until the run ends.
// Before a run, Start may check what its tasks need (beginCheck() to endCheck()): the spinner
// shows meanwhile, and Stop ends the check instead (checkStopped()).
//
// Start: begin() (false while a run goes on), then emit the page's run signal. Stop:
// requestStop(). The worker's completion: finish(). The engines read stopFlag.
class TaskRunControl : public QObject
{
    Q_OBJECT

public:
    explicit TaskRunControl(QObject *parent = nullptr);

    void setSpinner(QProgressIndicator *spinner);

    // Idle to running: running true and the stop flag cleared together, poll started.
    bool begin();
    // Running to stopping: the stop flag set and the spinner shown. False when idle, and while
    // Start checks, where it stops the check.
    bool requestStop();
    // Start's check before a run; idle only.
    void beginCheck();
    void endCheck();
    bool isChecking() const { return m_checking; }
    // Stop was asked during the check in hand, or the last one.
    bool checkStopped() const { return m_checkStopped; }
    // Back to idle: poll stopped, spinner hidden; the stop flag keeps its value.
    void finish();

    bool isRunning() const { return m_running; }
    bool isStopping() const { return m_running && stopFlag.load(); }

    std::atomic<bool> stopFlag{false};
    QTimer refreshTimer;

signals:
    // Every 500 ms while a run goes on: redraw the rows.
    void poll();

private:
    bool m_running = false;
    bool m_checking = false;
    bool m_checkStopped = false;
    QPointer<QProgressIndicator> m_spinner;
};
