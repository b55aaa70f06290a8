/*
 * Tracks a page's run. begin() and finish() bracket the run together with the 500 ms poll,
 * requestStop() sets the stop flag the engines read, and beginCheck() and endCheck() bracket
 * Start's check.
 */
#include "TaskRunControl.h"

#include "QProgressIndicator.h"

TaskRunControl::TaskRunControl(QObject *parent)
    : QObject(parent)
{
    refreshTimer.setInterval(500);
    connect(&refreshTimer, &QTimer::timeout, this, &TaskRunControl::poll);
}

void TaskRunControl::setSpinner(QProgressIndicator *spinner)
{
    m_spinner = spinner;
}

bool TaskRunControl::begin()
{
    if (m_running)
        return false;
    m_running = true;
    // The flag is cleared only here, so a flag left true by the last Stop cannot end the new run.
    stopFlag.store(false);
    refreshTimer.start();
    return true;
}

bool TaskRunControl::requestStop()
{
    // This is marked even while idle, so Stop during the check ends the check.
    if (m_checking)
        m_checkStopped = true;
    if (!m_running)
        return false;
    stopFlag.store(true);
    if (m_spinner)
        m_spinner->show();
    return true;
}

void TaskRunControl::beginCheck()
{
    m_checking = true;
    m_checkStopped = false;
    if (m_spinner)
        m_spinner->show();
}

void TaskRunControl::endCheck()
{
    m_checking = false;
    if (m_spinner && !isStopping())
        m_spinner->hide();
}

void TaskRunControl::finish()
{
    m_running = false;
    if (m_spinner)
        m_spinner->hide();
    refreshTimer.stop();
}
