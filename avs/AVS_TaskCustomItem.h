#pragma once

#include "TaskCustomItem.h"

#include <QPointer>

class AVS_Task;
class TaskEditorRegistry;
class VideoQtWidgets;

// One row of the audio-separation list: name, duration, info, state and progress of a task.
class AVS_TaskCustomItem : public TaskCustomItem
{
    Q_OBJECT

public:
    AVS_TaskCustomItem(AVS_Task *task, int index, QWidget *parent = nullptr);

    AVS_Task *avsTask() const;

    // Where the row opens its editor: the list's registry, which outlives the row. Without
    // one the row keeps its editor itself.
    TaskEditorRegistry *editors = nullptr;

public slots:
    void reloadData() override;
    void openEditWin() override;
};
