#pragma once

#include "AVS_Task.h"

#include <memory>
#include <vector>

class AVS_TaskProcessingStrategy;

// The tasks of one run. Shared ownership keeps every task of a run alive and in place while the
// GUI thread adds, deletes or reorders tasks of its own list.
using AVS_TaskList = std::vector<std::shared_ptr<AVS_Task>>;

// Hands every Waiting task to the engine, in order, until the stop flag is seen.
struct AVS_TaskProcessor
{
    void processTasks(const AVS_TaskList &tasks);

    AVS_TaskProcessingStrategy *strategy = nullptr; // not owned
};
