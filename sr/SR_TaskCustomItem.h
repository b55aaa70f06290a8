#pragma once

#include "TaskCustomItem.h"

class SR_Task;

// One row of the super-resolution list: name, picture size, info, thumbnail, state and progress.
class SR_TaskCustomItem : public TaskCustomItem
{
    Q_OBJECT

public:
    SR_TaskCustomItem(SR_Task *task, int index, QWidget *parent = nullptr);

    SR_Task *srTask() const;

protected:
    void showDetails(const TaskBasis &task) override;
    TaskEditorWindow *makeEditor(TaskBasis *task) override;
};
