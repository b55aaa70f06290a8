#pragma once

#include "TaskBasis.h"
#include "TaskCustomItem.h"
#include "TaskEditorRegistry.h"
#include "TaskRunGuard.h"

#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>

class QMenu;

// The operations both task lists run on their selected rows. Row i shows task i of the page's
// list of shared records (std::vector<std::shared_ptr<Task>>).
class TaskListActions
{
public:
    TaskListActions() = delete;

    // Replaces every row by one per task, in order: makeRow(i) builds the row of task i. The
    // row `current` becomes current (none when it is out of range).
    template<typename TaskList, typename MakeRow>
    static void rebuildRows(QListWidget &view, const TaskList &tasks, MakeRow &&makeRow,
                            int current)
    {
        view.clear();
        for (size_t i = 0; i < tasks.size(); ++i) {
            TaskCustomItem *row = makeRow(i);
            auto *entry = new QListWidgetItem;
            if (row->size().isValid())
                entry->setSizeHint(row->size());
            view.insertItem(view.count(), entry);
            view.setItemWidget(entry, row);
        }
        view.setCurrentRow(current);
        view.update();
    }

    // Every row redrawn from its task, row 0 first.
    static void redrawRows(const QListWidget &view);
    // The row that shows the task, or null.
    static TaskCustomItem *rowOf(const QListWidget &view, const TaskBasis *task);

    // The context menu of the selected rows, or null without a selection: six entries, texts[i]
    // (marked with QT_TRANSLATE_NOOP in the list's context) running operations[i], with
    // separators after the second, the third and the fifth. The caller runs (runMenu) and
    // deletes it.
    static QMenu *makeMenu(QListWidget &view, const char *context, const char *const (&texts)[6],
                           const std::array<std::function<void()>, 6> &operations);
    // Runs the menu at the mouse position, then deletes it; nothing for a null menu.
    static void runMenu(QMenu *menu);

    // Rows of the view's selected items that show a task, in the order the view reports them.
    template<typename TaskList>
    static QList<int> selectedRows(const QListWidget &view, const TaskList *tasks)
    {
        QList<int> rows;
        for (QListWidgetItem *entry : view.selectedItems()) {
            const int row = view.row(entry);
            if (tasks && row >= 0 && size_t(row) < tasks->size())
                rows << row;
        }
        return rows;
    }

    // Deletes the tasks of the rows and their rows, from the bottom up so every row still to
    // go keeps its number. The task a run has in hand stays (the result is false then); a
    // Waiting task leaves a running loop's way first; an open editor closes before its task
    // goes. removed(row) follows each deletion. Returns the deleted rows in that order.
    template<typename TaskList>
    static QList<int> deleteRows(QListWidget &view, TaskList &tasks, TaskEditorRegistry &editors,
                                 QList<int> rows, const std::function<void(int)> &removed,
                                 bool *allDeleted)
    {
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        QList<int> deleted;
        bool all = true;
        for (const int row : rows) {
            TaskBasis *task = tasks[size_t(row)].get();
            if (!TaskRunGuard::release(*task)) {
                all = false;
                continue;
            }
            editors.closeEditorOf(task);
            QListWidgetItem *entry = view.item(row);
            // The view may have released the row widget already (deleteLater).
            const QPointer<QWidget> widget = view.itemWidget(entry);
            view.removeItemWidget(entry);
            delete view.takeItem(row);
            delete widget.data();
            tasks.erase(tasks.begin() + row);
            deleted << row;
            removed(row);
        }
        if (allDeleted)
            *allDeleted = all;
        return deleted;
    }

    // What a reveal shows of a task: its source (mode 0) or its output files (mode 1).
    static QList<QString> revealPaths(const TaskBasis &task, int mode);

    // Back to Waiting, unless a run has the task in hand (false then, nothing changed); mode 0
    // also gives back the whole range and drops the output files.
    template<typename Task> static bool reset(Task &task, int mode)
    {
        if (!TaskRunGuard::resetToWaiting(task))
            return false;
        if (mode == 0) {
            {
                const auto lock = task.lockInputs();
                task.inTimeMs = 0;
                task.outTimeMs = task.durationMs;
            }
            task.setOutFiles({});
        }
        return true;
    }
};
