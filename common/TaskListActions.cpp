/*
 * Static helpers a task list uses on its rows: redrawing each row widget from its task, finding
 * the row that shows a task, building and running the six-entry context menu, and choosing which
 * paths a reveal shows. Row widgets are reached through itemWidget and qobject_cast, so an item
 * without a TaskCustomItem widget is skipped.
 */
#include "TaskListActions.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

void TaskListActions::redrawRows(const QListWidget &view)
{
    for (int i = 0; i < view.count(); ++i) {
        if (auto *row = qobject_cast<TaskCustomItem *>(view.itemWidget(view.item(i))))
            row->reloadData();
    }
}

TaskCustomItem *TaskListActions::rowOf(const QListWidget &view, const TaskBasis *task)
{
    for (int i = 0; i < view.count(); ++i) {
        auto *row = qobject_cast<TaskCustomItem *>(view.itemWidget(view.item(i)));
        if (row && row->task == task)
            return row;
    }
    return nullptr;
}

QMenu *TaskListActions::makeMenu(QListWidget &view, const char *context,
                                 const char *const (&texts)[6],
                                 const std::array<std::function<void()>, 6> &operations)
{
    if (!view.selectionModel() || view.selectionModel()->selectedIndexes().isEmpty())
        return nullptr;
    auto *menu = new QMenu(&view);
    for (size_t i = 0; i < 6; ++i) {
        auto *action = new QAction(QCoreApplication::translate(context, texts[i]), menu);
        // The view is the connection's context object, so the action stops calling the operation
        // once the view is destroyed.
        QObject::connect(action, &QAction::triggered, &view, operations[i]);
        menu->addAction(action);
        if (i == 1 || i == 2 || i == 4)
            menu->addSeparator();
    }
    return menu;
}

void TaskListActions::runMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->exec(QCursor::pos());
    // exec returns only when the menu closes, so the chosen action has run before the menu is
    // deleted.
    delete menu;
}

QList<QString> TaskListActions::revealPaths(const TaskBasis &task, int mode)
{
    QList<QString> paths;
    if (mode == 0) {
        paths << QString::fromStdString(task.getUrl());
    } else if (mode == 1) {
        for (const std::string &file : task.getOutFiles())
            paths << QString::fromStdString(file);
    }
    return paths;
}
