/*
 * Runs the upscaling engine on a run's tasks in the worker thread. The engine is built here, or
 * given from outside, and reads the page's stop flag.
 */
#include "SR_TaskProcessor_QT.h"

#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"

SR_TaskProcessor_QT::SR_TaskProcessor_QT(QObject *parent, std::atomic<bool> *stopFlag,
                                         SR_TaskProcessingStrategy *given)
    : TaskWorker(parent)
    , strategy(given)
{
    if (!strategy)
        strategy = new SR_ESRGAN_ncnn_Strategy(this);
    // A given strategy is pointed at the same stop flag as one made here.
    strategy->stopFlag = stopFlag;
}

void SR_TaskProcessor_QT::processTasks(const SR_TaskList &list)
{
    processWith(strategy, list);
}

TaskProcessingStrategy *SR_TaskProcessor_QT::engine() const
{
    return strategy;
}
