#include "AVS_TaskProcessor_QT.h"

#include "AVS_TaskProcessingStrategy.h"

#include <QDebug>

AVS_TaskProcessor_QT::AVS_TaskProcessor_QT(QObject *parent)
    : QObject(parent)
{
}

AVS_TaskProcessor_QT::~AVS_TaskProcessor_QT() = default;

void AVS_TaskProcessor_QT::setTasks(AVS_TaskList list)
{
    std::lock_guard lock(m_mutex);
    m_tasks = std::move(list);
}

void AVS_TaskProcessor_QT::run()
{
    AVS_TaskList list;
    {
        std::lock_guard lock(m_mutex);
        list.swap(m_tasks);
    }
    if (holder)
        holder->processTasks(list);
    list.clear();
    qDebug() << "完成";
    emit completedSig();
}

void AVS_TaskProcessor_QT::stop() {}

void AVS_TaskProcessor_QT::requestStop()
{
    if (!holder || !holder->strategy)
        return;
    if (holder->strategy->stopFlag)
        holder->strategy->stopFlag->store(true);
    holder->strategy->killChildren();
}
