#pragma once

#include "TaskBasis.h"

#include <QCoreApplication>
#include <QString>

class QWidget;

// What the GUI may do to a task while a run may have it. The worker's loop claims a Waiting
// task by turning it into Start atomically (runWaitingTasks); these operations change a state
// only from the value they saw, so exactly one side wins.
class TaskRunGuard
{
    Q_DECLARE_TR_FUNCTIONS(TaskRunGuard)

public:
    TaskRunGuard() = delete;

    // The worker is processing the task.
    static bool inHand(const TaskBasis &task);
    // Before a task leaves its list: a Waiting task becomes Cancel, so a running loop that
    // still holds it passes it over. False when the worker has it in hand (it must stay).
    static bool release(TaskBasis &task);
    // Back to Waiting, unless the worker has it in hand (false then, nothing changed).
    static bool resetToWaiting(TaskBasis &task);

    // "The task being processed cannot be deleted or reset." in a warning box.
    static QString refusalText();
    static void warnRefused(QWidget *parent);
};
