#include "TaskQListWidget.h"

#include "AVS_TaskCustomItem.h"
#include "AVS_Task_QTtool.h"
#include "MediaRangeControl.h"
#include "TaskListActions.h"
#include "TaskRunGuard.h"
#include "VideoQtWidgets.h"

#include <QDebug>

namespace {
const char *const menuTexts[6] = {
    QT_TRANSLATE_NOOP("TaskQListWidget", "显示源文件"),
    QT_TRANSLATE_NOOP("TaskQListWidget", "显示输出文件"),
    QT_TRANSLATE_NOOP("TaskQListWidget", "打开编辑器"),
    QT_TRANSLATE_NOOP("TaskQListWidget", "重置"),
    QT_TRANSLATE_NOOP("TaskQListWidget", "仅重置状态"),
    QT_TRANSLATE_NOOP("TaskQListWidget", "删除"),
};
} // namespace

TaskQListWidget::TaskQListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TaskQListWidget::show_Contextmenu1);
    connect(&m_editors, &TaskEditorRegistry::editorClosed, this, [this](TaskBasis *task) {
        if (AVS_TaskCustomItem *row = rowOf(task))
            row->reloadData();
    });
}

TaskQListWidget::~TaskQListWidget() = default;

void TaskQListWidget::addData(AVS_TaskList *list)
{
    tasks = list;
}

void TaskQListWidget::setSelect_row(qint64 row)
{
    select_row = int(row);
}

void TaskQListWidget::reloadData()
{
    QMutexLocker lock(&mutex);
    if (!tasks || tasks->empty())
        return;
    TaskListActions::rebuildRows(
        *this, *tasks,
        [this](size_t i) {
            auto *row = new AVS_TaskCustomItem((*tasks)[i].get(), int(i));
            row->editors = &m_editors;
            connect(row, &TaskCustomItem::editpushButt, this,
                    [this](int tag) { emit editpushButt(tag); });
            return row;
        },
        select_row);
}

void TaskQListWidget::updataUI()
{
    TaskListActions::redrawRows(*this);
}

AVS_TaskCustomItem *TaskQListWidget::rowWidget(int row) const
{
    return qobject_cast<AVS_TaskCustomItem *>(itemWidget(item(row)));
}

AVS_TaskCustomItem *TaskQListWidget::rowOf(const TaskBasis *task) const
{
    return qobject_cast<AVS_TaskCustomItem *>(TaskListActions::rowOf(*this, task));
}

QList<int> TaskQListWidget::selectedRows() const
{
    return TaskListActions::selectedRows(*this, tasks);
}

void TaskQListWidget::del()
{
    if (!tasks)
        return;
    bool allDeleted = true;
    const QList<int> removed = TaskListActions::deleteRows(
        *this, *tasks, m_editors, selectedRows(),
        [this](int r) {
            emit delitemSig(r);
            select_row = r;
        },
        &allDeleted);
    qDebug() << removed;
    reloadData();
    if (!allDeleted)
        TaskRunGuard::warnRefused(this);
}

void TaskQListWidget::showRawPath(int mode)
{
    for (const int r : selectedRows()) {
        QList<QString> paths = TaskListActions::revealPaths(*(*tasks)[size_t(r)], mode);
        AVS_Task_QTtool::showFileFromFinder(paths);
    }
}

void TaskQListWidget::openEdit()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int r = rows.constFirst();
    if (AVS_TaskCustomItem *row = rowWidget(r))
        row->openEditWin();
    emit editpushButt(r);
}

void TaskQListWidget::resetObj(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    bool refused = false;
    for (const int r : selectedRows()) {
        AVS_Task &task = *(*tasks)[size_t(r)];
        if (!TaskListActions::reset(task, mode)) {
            refused = true;
            continue;
        }
        auto *editor = qobject_cast<VideoQtWidgets *>(m_editors.editorOf(&task));
        if (mode == 0 && editor && editor->rangeControl())
            editor->rangeControl()->showTaskRange();
        updataUI();
    }
    if (refused)
        TaskRunGuard::warnRefused(this);
}

QMenu *TaskQListWidget::makeContextMenu()
{
    return TaskListActions::makeMenu(*this, "TaskQListWidget", menuTexts,
                                     {[this] { showRawPath(0); }, [this] { showRawPath(1); },
                                      [this] { openEdit(); }, [this] { resetObj(0); },
                                      [this] { resetObj(1); }, [this] { del(); }});
}

void TaskQListWidget::show_Contextmenu1(const QPoint &)
{
    TaskListActions::runMenu(makeContextMenu());
}

void TaskQListWidget::ExportObj(int) {}
