/*
 * Binds the shared task list to separation tasks: each row is an AVS_TaskCustomItem over the task
 * at its index.
 */
#include "TaskQListWidget.h"

#include "AVS_TaskCustomItem.h"

TaskQListWidget::TaskQListWidget(QWidget *parent)
    : TaskListOf<AVS_Task>(parent)
{
}

AVS_TaskCustomItem *TaskQListWidget::rowWidget(int row) const
{
    // qobject_cast gives null for a row of any other type.
    return qobject_cast<AVS_TaskCustomItem *>(rowAt(row));
}

TaskCustomItem *TaskQListWidget::makeRow(size_t index)
{
    return new AVS_TaskCustomItem((*tasks)[index].get(), int(index));
}
