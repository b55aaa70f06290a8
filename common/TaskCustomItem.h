#pragma once

#include "TaskEditorWindow.h"

#include <QPointer>
#include <QWidget>

class MyImageIcon;
class QPixmap;
class TaskBasis;
class TaskEditorRegistry;

namespace Ui {
class TaskCustomItem;
}

// Base widget of one task-list row: the task's name, its detail line, info, thumbnail, state
// with its dot and the progress bar while it runs. The tool's row supplies the details, the
// state texts and its editor.
class TaskCustomItem : public QWidget
{
    Q_OBJECT

public:
    // How a row shows one task state: its text (marked with QT_TRANSLATE_NOOP in the row's
    // context) and its dot.
    struct StateLook
    {
        const char *text;
        QPixmap MyImageIcon::*dot;
    };

    explicit TaskCustomItem(QWidget *parent);
    // `context` translates the six state texts of `looks` (index = state).
    TaskCustomItem(TaskBasis *task, int index, const char *context = nullptr,
                   const StateLook *looks = nullptr);
    ~TaskCustomItem() override;

    int index = -1;
    TaskBasis *task = nullptr; // not owned
    // The editor this row opened last; null once it has gone.
    QPointer<TaskEditorWindow> editor;
    // Where the row opens its editor: the list's registry, which outlives the row (a row
    // outside a list makes one of its own).
    TaskEditorRegistry *editors = nullptr;
    Ui::TaskCustomItem *ui = nullptr;

    // While it waits, the task is being checked by Start: the row says so. Redraws the row.
    void setChecking(bool checking);

public slots:
    virtual void relink_file();
    // Draws the task: name, the tool's details, then the state.
    virtual void reloadData();
    // Opens the task's editor through the registry (the open one is raised).
    virtual void openEditWin();

signals:
    void editpushButt(int index);

protected:
    // The tool's part of a redraw: duration or size, info text, thumbnail.
    virtual void showDetails(const TaskBasis &task);
    // A new editor of the task, its task set, not shown yet.
    virtual TaskEditorWindow *makeEditor(TaskBasis *task);

private:
    void showState(const TaskBasis &task);

    const char *m_context = nullptr;
    const StateLook *m_looks = nullptr;
    bool m_checking = false;
};
