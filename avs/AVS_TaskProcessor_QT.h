#pragma once

#include "AVS_TaskProcessor.h"
#include "TaskWorker.h"

// The separation worker: the common worker over the engine of the page's holder, which the
// page sets up on its first Start.
class AVS_TaskProcessor_QT : public TaskWorker
{
    Q_OBJECT

public:
    explicit AVS_TaskProcessor_QT(QObject *parent = nullptr);

    AVS_TaskProcessor *holder = nullptr; // not owned

protected:
    TaskProcessingStrategy *engine() const override;
};
