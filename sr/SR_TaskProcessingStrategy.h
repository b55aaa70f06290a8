#pragma once

#include <atomic>
#include <string>

class TaskBasis;

// The upscaling engine: runs one whole task on the calling thread. It reports through the
// task's state, progress, result text and output files, and throws OperationCanceledException
// when it sees the stop flag.
class SR_TaskProcessingStrategy
{
public:
    virtual ~SR_TaskProcessingStrategy() = default;
    virtual void processTask(TaskBasis &task) = 0;

    bool flag = true;
    int errorCode = 0;
    std::atomic<bool> *stopFlag = nullptr; // the owning page's stop flag
    std::string errorMessage;
};
