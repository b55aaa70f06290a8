/*
 * Builds the upscaling page's list rows: each row shows the task at its index in the shared task
 * vector.
 */
#include "SR_TaskQListWidget.h"

#include "SR_TaskCustomItem.h"

SR_TaskQListWidget::SR_TaskQListWidget(QWidget *parent)
    : TaskListOf<SR_Task>(parent)
{
}

SR_TaskCustomItem *SR_TaskQListWidget::rowWidget(int row) const
{
    return qobject_cast<SR_TaskCustomItem *>(rowAt(row));
}

TaskCustomItem *SR_TaskQListWidget::makeRow(size_t index)
{
    // The index must lie inside the task vector, because it is not checked before indexing.
    return new SR_TaskCustomItem((*tasks)[index].get(), int(index));
}
