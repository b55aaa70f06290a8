#include "TaskListActions.h"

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
