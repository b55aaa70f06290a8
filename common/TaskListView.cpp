/*
 * Implements the task list widget on top of five pure virtuals that reach the page's tasks, so
 * this code never sees the task type. reloadData rebuilds every row widget, wiring each one to the
 * shared editor registry, the current checking set and the editpushButt signal, while updataUI
 * only redraws the rows there are. The six context menu entries go to showRawPath, openEdit,
 * resetObj and del, each acting on the selected rows that map to a task. m_checking and select_row
 * outlive a rebuild, so the checking marks and the current row come back after it.
 */
#include "TaskListView.h"

#include "AVS_Task_QTtool.h"
#include "MediaRangeControl.h"
#include "TaskBasis.h"
#include "TaskCustomItem.h"
#include "TaskEditorWindow.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace {
const char *const menuTexts[6] = {
    QT_TRANSLATE_NOOP("TaskListView", "显示源文件"),
    QT_TRANSLATE_NOOP("TaskListView", "显示输出文件"),
    QT_TRANSLATE_NOOP("TaskListView", "打开编辑器"),
    QT_TRANSLATE_NOOP("TaskListView", "重置"),
    QT_TRANSLATE_NOOP("TaskListView", "仅重置状态"),
    QT_TRANSLATE_NOOP("TaskListView", "删除"),
};
} // namespace

TaskListView::TaskListView(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TaskListView::show_Contextmenu1);
    // When an editor closes, only its task's row is redrawn, so the edits show without a rebuild.
    connect(&m_editors, &TaskEditorRegistry::editorClosed, this, [this](TaskBasis *task) {
        if (TaskCustomItem *row = rowOf(task))
            row->reloadData();
    });
}

TaskListView::~TaskListView() = default;

void TaskListView::setSelect_row(qint64 row)
{
    select_row = int(row);
}

void TaskListView::reloadData()
{
    // The whole rebuild holds the public mutex, so it does not interleave with any other holder of
    // it.
    QMutexLocker lock(&mutex);
    // With no tasks the rebuild is skipped; del has already taken each deleted row out one by one,
    // so an emptied list has no rows left.
    if (taskCount() == 0)
        return;
    clear();
    for (size_t i = 0; i < taskCount(); ++i) {
        TaskCustomItem *row = makeRow(i);
        row->editors = &m_editors;
        // The mark comes from m_checking, so a rebuild during a check keeps it.
        row->setChecking(m_checking.contains(row->task));
        connect(row, &TaskCustomItem::editpushButt, this, &TaskListView::editpushButt);
        auto *entry = new QListWidgetItem;
        if (row->size().isValid())
            entry->setSizeHint(row->size());
        insertItem(count(), entry);
        setItemWidget(entry, row);
    }
    // An out-of-range value leaves no current row; for example after deleting the last of 4 rows
    // select_row is 3 while only rows 0 to 2 remain.
    setCurrentRow(select_row);
    update();
}

void TaskListView::updataUI()
{
    for (int i = 0; i < count(); ++i) {
        if (TaskCustomItem *row = rowAt(i))
            row->reloadData();
    }
}

void TaskListView::showChecking(const QSet<const TaskBasis *> &tasks)
{
    m_checking = tasks;
    for (int i = 0; i < count(); ++i) {
        if (TaskCustomItem *row = rowAt(i))
            row->setChecking(m_checking.contains(row->task));
    }
}

TaskCustomItem *TaskListView::rowAt(int row) const
{
    return qobject_cast<TaskCustomItem *>(itemWidget(item(row)));
}

TaskCustomItem *TaskListView::rowOf(const TaskBasis *task) const
{
    for (int i = 0; i < count(); ++i) {
        TaskCustomItem *row = rowAt(i);
        if (row && row->task == task)
            return row;
    }
    return nullptr;
}

QList<int> TaskListView::selectedRows() const
{
    QList<int> rows;
    for (QListWidgetItem *entry : selectedItems()) {
        const int r = row(entry);
        // Rows with no task behind them are left out, so every returned row indexes a task.
        if (r >= 0 && size_t(r) < taskCount())
            rows << r;
    }
    return rows;
}

void TaskListView::del()
{
    // From the bottom up, so every row still to go keeps its number.
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QList<int> removed;
    bool refused = false;
    for (const int r : rows) {
        TaskBasis *task = taskAt(size_t(r));
        // A Waiting task leaves a running loop's way first; the task in hand stays.
        if (!TaskRunGuard::release(*task)) {
            refused = true;
            continue;
        }
        m_editors.closeEditorOf(task);
        QListWidgetItem *entry = item(r);
        // The view may have released the row widget already (deleteLater).
        const QPointer<QWidget> widget = itemWidget(entry);
        removeItemWidget(entry);
        delete takeItem(r);
        // Through the QPointer, a widget already destroyed gives null and the delete does nothing.
        delete widget.data();
        // The task goes after its row, so row i and task i still match for the rows above.
        eraseTask(size_t(r));
        removed << r;
        // The old row number goes out with each deletion; the page uses it to swap the list for
        // the drop area once no task is left.
        emit delitemSig(r);
        // Rows are visited from the bottom up, so select_row ends at the lowest deleted row and
        // the rebuild makes the row that moved into its place current.
        select_row = r;
    }
    qDebug() << removed;
    // Nothing removed (all refused): the selection stays where the user left it.
    if (!removed.isEmpty())
        reloadData();
    if (refused)
        TaskRunGuard::warnRefused(this);
}

void TaskListView::showRawPath(int mode)
{
    for (const int r : selectedRows()) {
        const TaskBasis &task = *taskAt(size_t(r));
        QList<QString> paths;
        if (mode == 0) {
            paths << QString::fromStdString(task.getUrl());
        } else if (mode == 1) {
            for (const std::string &file : task.getOutFiles())
                paths << QString::fromStdString(file);
        }
        // Each selected task gets its own reveal call.
        AVS_Task_QTtool::showFileFromFinder(paths);
    }
}

void TaskListView::openEdit()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Only the first selected row opens its editor, however many are selected.
    if (TaskCustomItem *row = rowAt(rows.constFirst()))
        row->openEditWin();
    emit editpushButt(rows.constFirst());
}

void TaskListView::resetObj(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    bool refused = false;
    for (const int r : selectedRows()) {
        // A refused task is only noted; the others are still reset, and a single warning follows.
        if (!resetTask(size_t(r), mode)) {
            refused = true;
            continue;
        }
        // An open editor shows the new range.
        auto *editor = qobject_cast<TaskEditorWindow *>(m_editors.editorOf(taskAt(size_t(r))));
        // Only a full reset changes the range, so mode 1 leaves an open editor as it is.
        if (mode == 0 && editor && editor->rangeControl())
            editor->rangeControl()->showTaskRange();
        // Every row is redrawn after each reset task, so the list shows each new state at once.
        updataUI();
    }
    if (refused)
        TaskRunGuard::warnRefused(this);
}

QMenu *TaskListView::makeContextMenu()
{
    // No selection gives no menu, and show_Contextmenu1 then shows nothing.
    if (!selectionModel() || selectionModel()->selectedIndexes().isEmpty())
        return nullptr;
    const std::function<void()> operations[6] = {
        [this] { showRawPath(0); }, [this] { showRawPath(1); }, [this] { openEdit(); },
        [this] { resetObj(0); },    [this] { resetObj(1); },    [this] { del(); }};
    auto *menu = new QMenu(this);
    for (size_t i = 0; i < 6; ++i) {
        auto *action = new QAction(tr(menuTexts[i]), menu);
        connect(action, &QAction::triggered, this, operations[i]);
        menu->addAction(action);
        // Separators after entries 1, 2 and 4 group the two reveals, the editor, the two resets
        // and delete.
        if (i == 1 || i == 2 || i == 4)
            menu->addSeparator();
    }
    return menu;
}

void TaskListView::show_Contextmenu1(const QPoint &)
{
    if (QMenu *menu = makeContextMenu()) {
        // exec returns only when the menu closes, so the chosen operation has run before the
        // delete.
        menu->exec(QCursor::pos());
        delete menu;
    }
}

void TaskListView::ExportObj(int) {}
