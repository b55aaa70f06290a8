#pragma once

#include "OperationCanceledException.h"
#include "TaskBasis.h"

#include <atomic>
#include <exception>
#include <string>

// The workers' task loop: hands every Waiting task to `process`, in order, until the stop flag
// is seen. A task is claimed by turning Waiting into Start atomically, so the GUI thread can
// take a Waiting task out of the run (TaskRunGuard) without racing the loop. A cancelled task stays
// as the engine left it; any other failure marks the task Error with the exception's text, or with
// `unknownError` when it is not a std::exception.
template<typename TaskList, typename Process>
void runWaitingTasks(const TaskList &tasks, const std::atomic<bool> *stopFlag, Process &&process,
                     const std::string &unknownError)
{
    for (const auto &task : tasks) {
        if (!task || task->getState() != TaskState::Waiting)
            continue;
        if (stopFlag && stopFlag->load())
            return;
        int waiting = TaskState::Waiting;
        if (!task->state.compare_exchange_strong(waiting, TaskState::Start))
            continue;
        try {
            process(*task);
        } catch (const OperationCanceledException &) {
            // The engine has set Cancel; the stop flag ends the loop at the next Waiting task.
        } catch (const std::exception &error) {
            task->set_stateError();
            task->setOutInfo(error.what());
        } catch (...) {
            task->set_stateError();
            task->setOutInfo(unknownError);
        }
    }
}
