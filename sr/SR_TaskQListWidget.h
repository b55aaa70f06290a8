#pragma once

#include "SR_Task.h"
#include "SR_TaskProcessor_QT.h"
#include "TaskListView.h"

class SR_TaskCustomItem;

// The super-resolution page's list: the shared task list over the page's upscaling tasks.
class SR_TaskQListWidget : public TaskListOf<SR_Task>
{
    Q_OBJECT

public:
    explicit SR_TaskQListWidget(QWidget *parent = nullptr);

    SR_TaskCustomItem *rowWidget(int row) const;

protected:
    TaskCustomItem *makeRow(size_t index) override;
};
