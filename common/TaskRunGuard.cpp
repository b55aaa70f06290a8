/*
 * Lets the GUI change a task's state only through compare-exchange loops, which give up once the
 * worker has claimed the task as Start.
 */
#include "TaskRunGuard.h"

#include <QMessageBox>

bool TaskRunGuard::inHand(const TaskBasis &task)
{
    return task.getState() == TaskState::Start;
}

bool TaskRunGuard::release(TaskBasis &task)
{
    int seen = task.state.load();
    while (seen != TaskState::Start) {
        if (seen != TaskState::Waiting)
            return true;
        // On a failed exchange, seen is reloaded and the loop tests again. A state other than
        // Waiting or Start is left as it is and counts as released.
        if (task.state.compare_exchange_weak(seen, TaskState::Cancel))
            return true;
    }
    return false;
}

bool TaskRunGuard::resetToWaiting(TaskBasis &task)
{
    int seen = task.state.load();
    while (seen != TaskState::Start) {
        if (task.state.compare_exchange_weak(seen, TaskState::Waiting))
            return true;
    }
    return false;
}

QString TaskRunGuard::refusalText()
{
    return tr("正在处理的任务不能删除或重置,请先停止。");
}

void TaskRunGuard::warnRefused(QWidget *parent)
{
    QMessageBox::warning(parent, tr("警告"), refusalText(), QMessageBox::Ok, QMessageBox::Ok);
}
