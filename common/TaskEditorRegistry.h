#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TaskBasis;
class TaskEditorWindow;

// The open editor windows of a task list, keyed by the task they edit (rows are rebuilt, tasks
// stay). One editor per task: opening it again raises the open one. An editor that closes
// (its closeSig) is deleted once its close handling has returned, and editorClosed tells the
// list to redraw the task's row. Before a task is deleted its editor is closed; at shutdown all
// are closed and no more open.
class TaskEditorRegistry : public QObject
{
    Q_OBJECT

public:
    explicit TaskEditorRegistry(QObject *parent = nullptr);
    ~TaskEditorRegistry() override;

    // The task's open editor, shown and raised; or a new one from make() (a top-level editor
    // of the task), registered and then shown. make() may wait (a picture decoded by ffmpeg):
    // when the registry was shut down meanwhile, or the wait was interrupted (the window of
    // the registry's parent closed, the application quit), the new editor is dropped unseen
    // and the result is null.
    TaskEditorWindow *open(TaskBasis *task, const std::function<TaskEditorWindow *()> &make);

    QWidget *editorOf(const TaskBasis *task) const;
    int count() const;

    // Closes the task's editor (its close handling runs now) and forgets it.
    void closeEditorOf(const TaskBasis *task);
    void closeAll();
    // closeAll, for good: nothing opens afterwards.
    void shutdown();

signals:
    // An editor of the task has closed; everything it changed is in the task.
    void editorClosed(TaskBasis *task);

private:
    void closed(TaskBasis *task, QWidget *editor);
    static void raise(QWidget *editor);

    QHash<const TaskBasis *, QPointer<QWidget>> m_editors;
    bool m_shutDown = false;
};
