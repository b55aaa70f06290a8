#include "SR_TaskProcessor_QT.h"

#include "OperationCanceledException.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"

#include <QThread>

#include <exception>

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

void SR_TaskProcessor_QT::setTasks(std::vector<SR_Task *> list)
{
    std::lock_guard<std::mutex> lock(m_tasksMutex);
    tasks = std::move(list);
}

void SR_TaskProcessor_QT::run()
{
    std::vector<SR_Task *> list;
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        list = tasks;
    }
    processTasks(list);
    emit completedSig();
}

void SR_TaskProcessor_QT::stop()
{
    // Stopping works through the stop flag alone.
}

void SR_TaskProcessor_QT::processTasks(const std::vector<SR_Task *> &list)
{
    for (SR_Task *task : list) {
        if (!task || task->getState() != TaskState::Waiting)
            continue;
        if (stopRequested())
            return;
        try {
            strategy->processTask(*task);
        } catch (const OperationCanceledException &) {
            // The engine has set Cancel; the flag ends the loop at the next Waiting task.
        } catch (const std::exception &error) {
            task->set_stateError();
            task->setOutInfo(error.what());
        } catch (...) {
            task->set_stateError();
            task->setOutInfo(tr("未知错误").toStdString());
        }
    }
}

void SR_TaskProcessor_QT::shutdown(QThread &thread)
{
    if (m_stopFlag)
        m_stopFlag->store(true);
    thread.quit();
    thread.wait();
}

bool SR_TaskProcessor_QT::stopRequested() const
{
    return strategy->stopFlag && strategy->stopFlag->load();
}
