/*
 * Runs a snapshot of tasks through the engine on the worker thread, then emits completedSig().
 * requestStop() reaches the engine from any thread.
 */
#include "TaskWorker.h"

#include <QDebug>

TaskWorker::TaskWorker(QObject *parent)
    : QObject(parent)
{
}

TaskWorker::~TaskWorker() = default;

void TaskWorker::setTasks(Tasks list)
{
    std::lock_guard lock(m_mutex);
    m_tasks = std::move(list);
}

void TaskWorker::run()
{
    Tasks list;
    {
        std::lock_guard lock(m_mutex);
        // Swapping under the lock empties m_tasks, so a later run without a new setTasks()
        // processes nothing.
        list.swap(m_tasks);
    }
    processWith(engine(), list);
    list.clear();
    qDebug() << "完成";
    emit completedSig();
}

void TaskWorker::stop() {}

void TaskWorker::requestStop()
{
    TaskProcessingStrategy *strategy = engine();
    if (!strategy)
        return;
    if (strategy->stopFlag)
        strategy->stopFlag->store(true);
    strategy->killChildren();
}

std::string TaskWorker::unknownErrorText()
{
    return tr("未知错误").toStdString();
}
