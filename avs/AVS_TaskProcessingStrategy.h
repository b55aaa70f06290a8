#pragma once

#include <atomic>
#include <string>

class TaskBasis;
class AVS_LoaderFile;
class AVS_SaveFileStrategy;

// The separation engine: runs one whole task on the calling thread. It reports through the
// task's state, progress, result text and output files, throws OperationCanceledException when
// it sees the stop flag and lets any other std::exception out.
class AVS_TaskProcessingStrategy
{
public:
    virtual ~AVS_TaskProcessingStrategy() = default;
    virtual void processTask(TaskBasis &task) = 0;

    bool flag = true;
    int errorCode = 0;                       // 5: a model failed to load, 3: inference failed
    std::atomic<bool> *stopFlag = nullptr;   // the owning page's stop flag
    std::string errorMessage;
    AVS_LoaderFile *loader = nullptr;        // not owned
    AVS_SaveFileStrategy *saver = nullptr;   // not owned
};
