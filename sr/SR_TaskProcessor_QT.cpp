#include "SR_TaskProcessor_QT.h"

#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "TaskRunLoop.h"

SR_TaskProcessor_QT::SR_TaskProcessor_QT(QObject *parent, std::atomic<bool> *stopFlag,
                                         SR_TaskProcessingStrategy *given)
    : QObject(parent)
    , strategy(given)
    , m_stopFlag(stopFlag)
{
    if (!strategy)
        strategy = new SR_ESRGAN_ncnn_Strategy(this);
    strategy->stopFlag = stopFlag;
}

SR_TaskProcessor_QT::~SR_TaskProcessor_QT() = default;

void SR_TaskProcessor_QT::setTasks(SR_TaskList list)
{
    std::lock_guard<std::mutex> lock(m_tasksMutex);
    tasks = std::move(list);
}

void SR_TaskProcessor_QT::run()
{
    SR_TaskList list;
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        list.swap(tasks);
    }
    processTasks(list);
    list.clear();
    emit completedSig();
}

void SR_TaskProcessor_QT::stop()
{
    // Stopping works through the stop flag alone.
}

void SR_TaskProcessor_QT::processTasks(const SR_TaskList &list)
{
    runWaitingTasks(
        list, strategy->stopFlag, [this](SR_Task &task) { strategy->processTask(task); },
        tr("未知错误").toStdString());
}

void SR_TaskProcessor_QT::requestStop()
{
    if (m_stopFlag)
        m_stopFlag->store(true);
}
