/*
 * Runs a task list by handing it, with the strategy, to TaskWorker.
 */
#include "AVS_TaskProcessor.h"

#include "AVS_TaskProcessingStrategy.h"
#include "TaskWorker.h"

void AVS_TaskProcessor::processTasks(const AVS_TaskList &tasks)
{
    TaskWorker::processWith(strategy, tasks);
}
