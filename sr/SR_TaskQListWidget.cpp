#include "SR_TaskQListWidget.h"

#include "AVS_Task_QTtool.h"
#include "MediaRangeControl.h"
#include "SR_Task.h"
#include "SR_TaskCustomItem.h"
#include "SR_editQtWidgets.h"
#include "TaskEditorRegistry.h"
#include "TaskListActions.h"
#include "TaskRunGuard.h"

#include <QDebug>

namespace {
const char *const menuTexts[6] = {
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "显示源文件"),
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "显示输出文件"),
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "打开编辑器"),
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "重置"),
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "仅重置状态"),
    QT_TRANSLATE_NOOP("SR_TaskQListWidget", "删除"),
};
} // namespace

SR_TaskQListWidget::SR_TaskQListWidget(QWidget *parent)
    : QListWidget(parent)
    , editors(new TaskEditorRegistry(this))
{
    connect(editors, &TaskEditorRegistry::editorClosed, this, &SR_TaskQListWidget::reloadRowOf);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &SR_TaskQListWidget::show_Contextmenu1);
}

SR_TaskQListWidget::~SR_TaskQListWidget() = default;

void SR_TaskQListWidget::addData(SR_TaskList *list)
{
    tasks = list;
}

void SR_TaskQListWidget::setSelect_row(qint64 row)
{
    select_row = int(row);
}

SR_TaskCustomItem *SR_TaskQListWidget::rowWidget(int row) const
{
    return qobject_cast<SR_TaskCustomItem *>(itemWidget(item(row)));
}

void SR_TaskQListWidget::reloadRowOf(const TaskBasis *task)
{
    if (TaskCustomItem *row = TaskListActions::rowOf(*this, task))
        row->reloadData();
}

void SR_TaskQListWidget::reloadData()
{
    QMutexLocker locker(&mutex);
    if (!tasks || tasks->empty())
        return;
    TaskListActions::rebuildRows(
        *this, *tasks,
        [this](size_t i) {
            auto *row = new SR_TaskCustomItem((*tasks)[i].get(), int(i));
            row->editors = editors;
            connect(row, &TaskCustomItem::editpushButt, this,
                    [this](int tag) { emit editpushButt(tag); });
            return row;
        },
        select_row);
}

void SR_TaskQListWidget::updataUI()
{
    TaskListActions::redrawRows(*this);
}

QList<int> SR_TaskQListWidget::selectedRows() const
{
    return TaskListActions::selectedRows(*this, tasks);
}

void SR_TaskQListWidget::del()
{
    if (!tasks)
        return;
    bool allDeleted = true;
    const QList<int> removed = TaskListActions::deleteRows(
        *this, *tasks, *editors, selectedRows(),
        [this](int row) {
            emit delitemSig(row);
            select_row = row;
        },
        &allDeleted);
    qDebug() << removed;
    // Nothing removed (all refused): the selection stays where the user left it.
    if (!removed.isEmpty())
        reloadData();
    if (!allDeleted)
        TaskRunGuard::warnRefused(this);
}

void SR_TaskQListWidget::showRawPath(int mode)
{
    for (const int row : selectedRows()) {
        QList<QString> paths = TaskListActions::revealPaths(*(*tasks)[size_t(row)], mode);
        AVS_Task_QTtool::showFileFromFinder(paths);
    }
}

void SR_TaskQListWidget::openEdit()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (SR_TaskCustomItem *row = rowWidget(rows.first()))
        row->openEditWin();
    emit editpushButt(rows.first());
}

void SR_TaskQListWidget::resetObj(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    bool refused = false;
    for (const int row : selectedRows()) {
        SR_Task *task = (*tasks)[size_t(row)].get();
        if (!TaskListActions::reset(*task, mode)) {
            refused = true;
            continue;
        }
        // An open editor shows the new range.
        auto *editor = qobject_cast<SR_editQtWidgets *>(editors->editorOf(task));
        if (mode == 0 && editor && editor->range)
            editor->range->showTaskRange();
        updataUI();
    }
    if (refused)
        TaskRunGuard::warnRefused(this);
}

QMenu *SR_TaskQListWidget::makeContextMenu()
{
    return TaskListActions::makeMenu(*this, "SR_TaskQListWidget", menuTexts,
                                     {[this] { showRawPath(0); }, [this] { showRawPath(1); },
                                      [this] { openEdit(); }, [this] { resetObj(0); },
                                      [this] { resetObj(1); }, [this] { del(); }});
}

void SR_TaskQListWidget::show_Contextmenu1(const QPoint &)
{
    TaskListActions::runMenu(makeContextMenu());
}

void SR_TaskQListWidget::ExportObj(int) {}
