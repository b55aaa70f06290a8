#pragma once

#include <atomic>
#include <string>

class TaskBasis;

// What both engines offer their worker: run one whole task on the calling thread and report
// through the task's state, progress, result text and output files; throw
// OperationCanceledException once the stop flag is seen.
class TaskProcessingStrategy
{
public:
    virtual ~TaskProcessingStrategy() = default;
    virtual void processTask(TaskBasis &task) = 0;
    // Kills the engine's running child processes at once; callable from any thread. Engines
    // that see the stop flag within a wait slice need nothing here.
    virtual void killChildren() {}

    bool flag = true;
    int errorCode = 0;
    std::atomic<bool> *stopFlag = nullptr; // the owning page's stop flag
    std::string errorMessage;
};
