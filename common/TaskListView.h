#pragma once

#include "TaskEditorRegistry.h"
#include "TaskRunGuard.h"

#include <QListWidget>
#include <QMutex>
#include <QSet>

#include <memory>
#include <vector>

class QMenu;
class TaskBasis;
class TaskCustomItem;

// The task list of a tool page: row i shows task i of the page's list of shared records. It
// rebuilds and redraws the rows, runs the context menu on the selected rows (reveal the source
// or the outputs, open the editor, reset, delete) and holds the open editors, keyed by task so
// rebuilding the rows leaves them alone. The page owns the tasks; TaskListOf binds a list to
// them and the tool's list makes its rows.
class TaskListView : public QListWidget
{
    Q_OBJECT

public:
    explicit TaskListView(QWidget *parent = nullptr);
    ~TaskListView() override;

    void setSelect_row(qint64 row);
    // Rebuilds every row.
    void reloadData();
    // Redraws every row from its task.
    void updataUI();
    // The rows of these tasks say, while they wait, that Start checks them; an empty set ends
    // that.
    void showChecking(const QSet<const TaskBasis *> &tasks);
    // Deletes the selected tasks, refusing the one a run has in hand.
    void del();
    // Reveals the source (mode 0) or the output files (mode 1) of the selected tasks.
    void showRawPath(int mode);
    void openEdit();
    // Mode 0: Waiting with the whole range and no output files; mode 1: Waiting only.
    void resetObj(int mode);
    void show_Contextmenu1(const QPoint &point);
    void ExportObj(int);

    // The menu of the selected rows (null without a selection); the caller runs and deletes it.
    QMenu *makeContextMenu();
    TaskCustomItem *rowAt(int row) const;
    TaskCustomItem *rowOf(const TaskBasis *task) const;
    TaskEditorRegistry &editors() { return m_editors; }

    QMutex mutex;
    int select_row = 0;

signals:
    void editpushButt(int tag);
    void delitemSig(int index);

protected:
    virtual size_t taskCount() const = 0;
    virtual TaskBasis *taskAt(size_t index) const = 0;
    virtual void eraseTask(size_t index) = 0;
    // Back to Waiting (see resetObj); false, nothing changed, when a run has the task in hand.
    virtual bool resetTask(size_t index, int mode) = 0;
    // A new row for task `index`, drawn.
    virtual TaskCustomItem *makeRow(size_t index) = 0;

private:
    QList<int> selectedRows() const;

    TaskEditorRegistry m_editors;
    QSet<const TaskBasis *> m_checking;
};

// A task list bound to the page's std::vector<std::shared_ptr<Task>>.
template<typename Task> class TaskListOf : public TaskListView
{
public:
    using TaskList = std::vector<std::shared_ptr<Task>>;
    using TaskListView::TaskListView;

    void addData(TaskList *list) { tasks = list; }

    TaskList *tasks = nullptr; // not owned

protected:
    size_t taskCount() const override { return tasks ? tasks->size() : 0; }
    TaskBasis *taskAt(size_t index) const override { return (*tasks)[index].get(); }
    void eraseTask(size_t index) override { tasks->erase(tasks->begin() + qsizetype(index)); }
    bool resetTask(size_t index, int mode) override { return reset(*(*tasks)[index], mode); }

public:
    // Back to Waiting, unless a run has the task in hand (false then, nothing changed); mode 0
    // also gives back the whole range and drops the output files.
    static bool reset(Task &task, int mode)
    {
        // The lock first: a run that claims the task as it turns Waiting reads the new range.
        const auto lock = task.lockInputs();
        if (!TaskRunGuard::resetToWaiting(task))
            return false;
        if (mode == 0) {
            task.inTimeMs = 0;
            task.outTimeMs = task.durationMs;
            task.setOutFiles({});
        }
        return true;
    }
};
