#pragma once

#include "TaskCustomItem.h"

class AVS_Task;

// One row of the audio-separation list: name, duration, info, state and progress of a task.
class AVS_TaskCustomItem : public TaskCustomItem
{
    Q_OBJECT

public:
    AVS_TaskCustomItem(AVS_Task *task, int index, QWidget *parent = nullptr);

    AVS_Task *avsTask() const;

protected:
    void showDetails(const TaskBasis &task) override;
    TaskEditorWindow *makeEditor(TaskBasis *task) override;
};
