#include "AVS_TaskProcessor.h"

#include "AVS_TaskProcessingStrategy.h"
#include "OperationCanceledException.h"

#include <exception>

void AVS_TaskProcessor::processTasks(const AVS_TaskList &tasks)
{
    if (!strategy)
        return;
    for (const std::shared_ptr<AVS_Task> &task : tasks) {
        if (!task || task->getState() != TaskState::Waiting)
            continue;
        if (strategy->stopFlag && strategy->stopFlag->load())
            return;
        try {
            strategy->processTask(*task);
        } catch (const OperationCanceledException &) {
            // The engine has left the task in Cancel; the stop flag ends the loop.
        } catch (const std::exception &e) {
            task->set_stateError();
            task->setOutInfo(e.what());
        } catch (...) {
            task->set_stateError();
            task->setOutInfo("unknown error");
        }
    }
}
