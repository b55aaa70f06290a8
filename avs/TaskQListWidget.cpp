#include "TaskQListWidget.h"

#include "AVS_TaskCustomItem.h"
#include "AVS_Task_QTtool.h"
#include "MediaRangeControl.h"
#include "TaskRunGuard.h"
#include "VideoQtWidgets.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QPointer>

#include <algorithm>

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
    clear();
    for (size_t i = 0; i < tasks->size(); ++i) {
        auto *row = new AVS_TaskCustomItem((*tasks)[i].get(), int(i));
        row->editors = &m_editors;
        connect(row, &TaskCustomItem::editpushButt, this,
                [this](int tag) { emit editpushButt(tag); });
        auto *item = new QListWidgetItem;
        const QSize hint = row->size();
        if (hint.isValid())
            item->setSizeHint(hint);
        insertItem(count(), item);
        setItemWidget(item, row);
    }
    setCurrentRow(select_row);
    update();
}

void TaskQListWidget::updataUI()
{
    for (int i = 0; i < count(); ++i) {
        if (AVS_TaskCustomItem *row = rowWidget(i))
            row->reloadData();
    }
}

AVS_TaskCustomItem *TaskQListWidget::rowWidget(int row) const
{
    return qobject_cast<AVS_TaskCustomItem *>(itemWidget(item(row)));
}

AVS_TaskCustomItem *TaskQListWidget::rowOf(const TaskBasis *task) const
{
    for (int i = 0; i < count(); ++i) {
        AVS_TaskCustomItem *row = rowWidget(i);
        if (row && row->task == task)
            return row;
    }
    return nullptr;
}

QList<int> TaskQListWidget::selectedRows() const
{
    QList<int> rows;
    for (QListWidgetItem *item : selectedItems()) {
        const int r = row(item);
        if (tasks && r >= 0 && size_t(r) < tasks->size())
            rows << r;
    }
    return rows;
}

void TaskQListWidget::del()
{
    if (!tasks)
        return;
    QList<int> rows = selectedRows();
    // From the bottom up, so every row still to go keeps its number.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QList<int> removed;
    bool refused = false;
    for (const int r : rows) {
        AVS_Task *task = (*tasks)[size_t(r)].get();
        if (!TaskRunGuard::release(*task)) {
            refused = true;
            continue;
        }
        m_editors.closeEditorOf(task);
        const QPointer<QWidget> rowWidget = itemWidget(item(r));
        delete takeItem(r);
        delete rowWidget.data();
        tasks->erase(tasks->begin() + r);
        removed << r;
        emit delitemSig(r);
        select_row = r;
    }
    qDebug() << removed;
    reloadData();
    if (refused)
        TaskRunGuard::warnRefused(this);
}

void TaskQListWidget::showRawPath(int mode)
{
    for (const int r : selectedRows()) {
        const AVS_Task &task = *(*tasks)[size_t(r)];
        QList<QString> paths;
        if (mode == 0) {
            paths << QString::fromStdString(task.getUrl());
        } else if (mode == 1) {
            for (const std::string &file : task.getOutFiles())
                paths << QString::fromStdString(file);
        }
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
        if (!TaskRunGuard::resetToWaiting(task)) {
            refused = true;
            continue;
        }
        if (mode == 0) {
            {
                const auto lock = task.lockInputs();
                task.inTimeMs = 0;
                task.outTimeMs = task.durationMs;
            }
            task.setOutFiles({});
            auto *editor = qobject_cast<VideoQtWidgets *>(m_editors.editorOf(&task));
            if (editor && editor->rangeControl())
                editor->rangeControl()->showTaskRange();
        }
        updataUI();
    }
    if (refused)
        TaskRunGuard::warnRefused(this);
}

QMenu *TaskQListWidget::makeContextMenu()
{
    if (!selectionModel() || selectionModel()->selectedIndexes().isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    const auto add = [this, menu](const QString &text, auto operation) {
        auto *action = new QAction(text, menu);
        connect(action, &QAction::triggered, this, operation);
        menu->addAction(action);
    };
    add(tr("显示源文件"), [this] { showRawPath(0); });
    add(tr("显示输出文件"), [this] { showRawPath(1); });
    menu->addSeparator();
    add(tr("打开编辑器"), [this] { openEdit(); });
    menu->addSeparator();
    add(tr("重置"), [this] { resetObj(0); });
    add(tr("仅重置状态"), [this] { resetObj(1); });
    menu->addSeparator();
    add(tr("删除"), [this] { del(); });
    return menu;
}

void TaskQListWidget::show_Contextmenu1(const QPoint &)
{
    QMenu *menu = makeContextMenu();
    if (!menu)
        return;
    menu->exec(QCursor::pos());
    delete menu;
}

void TaskQListWidget::ExportObj(int) {}
