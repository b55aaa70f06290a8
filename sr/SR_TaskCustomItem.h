#pragma once

#include "TaskCustomItem.h"

class SR_Task;
class SR_editQtWidgets;
class TaskEditorRegistry;

// One row of the super-resolution list: name, picture size, info, thumbnail, state and progress.
class SR_TaskCustomItem : public TaskCustomItem
{
    Q_OBJECT

public:
    SR_TaskCustomItem(SR_Task *task, int index, QWidget *parent = nullptr);

    SR_Task *srTask() const;

    SR_editQtWidgets *editor = nullptr;    // the editor this row opened last
    TaskEditorRegistry *editors = nullptr; // the list's; editors belong to their task

public slots:
    void reloadData() override;
    void openEditWin() override;
};
