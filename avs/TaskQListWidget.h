#pragma once

#include "AVS_TaskProcessor.h"
#include "TaskListView.h"

class AVS_TaskCustomItem;

// The audio-separation page's list: the shared task list over the page's separation tasks.
class TaskQListWidget : public TaskListOf<AVS_Task>
{
    Q_OBJECT

public:
    explicit TaskQListWidget(QWidget *parent = nullptr);

    AVS_TaskCustomItem *rowWidget(int row) const;

protected:
    TaskCustomItem *makeRow(size_t index) override;
};
