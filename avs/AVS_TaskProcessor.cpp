#include "AVS_TaskProcessor.h"

#include "AVS_TaskProcessingStrategy.h"
#include "TaskRunLoop.h"

void AVS_TaskProcessor::processTasks(const AVS_TaskList &tasks)
{
    if (!strategy)
        return;
    runWaitingTasks(
        tasks, strategy->stopFlag, [this](AVS_Task &task) { strategy->processTask(task); },
        "unknown error");
}
