/*
 * Supplies the shared worker's engine from the holder's strategy; with no holder set it reports
 * none.
 */
#include "AVS_TaskProcessor_QT.h"

#include "AVS_TaskProcessingStrategy.h"

AVS_TaskProcessor_QT::AVS_TaskProcessor_QT(QObject *parent)
    : TaskWorker(parent)
{
}

TaskProcessingStrategy *AVS_TaskProcessor_QT::engine() const
{
    return holder ? holder->strategy : nullptr;
}
