#pragma once

#include "TaskWorker.h"

#include <atomic>
#include <memory>
#include <vector>

class SR_Task;
class SR_TaskProcessingStrategy;

// The tasks of one run. Shared ownership keeps every task of a run alive and in place while the
// GUI thread adds, deletes or reorders tasks of its own list.
using SR_TaskList = std::vector<std::shared_ptr<SR_Task>>;

// The upscaling worker: the common worker over the upscaling engine, which it owns as a child
// and so takes along into the worker thread.
class SR_TaskProcessor_QT : public TaskWorker
{
    Q_OBJECT

public:
    // Without a strategy the worker makes the upscaling engine as its child; a given strategy
    // is not owned. Either way the strategy reads stopFlag.
    SR_TaskProcessor_QT(QObject *parent, std::atomic<bool> *stopFlag,
                        SR_TaskProcessingStrategy *strategy = nullptr);

    // Hands every Waiting task to the engine until the list ends or the stop flag is set.
    void processTasks(const SR_TaskList &list);

    SR_TaskProcessingStrategy *strategy;

protected:
    TaskProcessingStrategy *engine() const override;
};
