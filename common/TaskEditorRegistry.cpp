/*
 * Keeps at most one editor per task in a hash of guarded pointers. A new editor is registered only
 * after make() returns and nothing interrupted it. The editor's closeSig leads to closed, which
 * forgets the editor, emits editorClosed and schedules its deletion.
 */
#include "TaskEditorRegistry.h"

#include "ChildWait.h"
#include "TaskEditorWindow.h"

TaskEditorRegistry::TaskEditorRegistry(QObject *parent)
    : QObject(parent)
{
}

TaskEditorRegistry::~TaskEditorRegistry()
{
    // The list that listens may be half destroyed by now.
    blockSignals(true);
    closeAll();
}

QWidget *TaskEditorRegistry::editorOf(const TaskBasis *task) const
{
    return m_editors.value(task).data();
}

int TaskEditorRegistry::count() const
{
    int open = 0;
    // An editor destroyed by other means leaves a null pointer in the hash, which is not counted.
    for (const QPointer<QWidget> &editor : m_editors) {
        if (editor)
            ++open;
    }
    return open;
}

TaskEditorWindow *TaskEditorRegistry::open(TaskBasis *task,
                                           const std::function<TaskEditorWindow *()> &make)
{
    if (m_shutDown)
        return nullptr;
    if (auto *open = qobject_cast<TaskEditorWindow *>(editorOf(task))) {
        raise(open);
        return open;
    }
    const ChildWait::WindowScope closing(qobject_cast<QWidget *>(parent()));
    TaskEditorWindow *editor = make();
    if (!editor)
        return nullptr;
    if (m_shutDown || closing.interrupted()) {
        delete editor; // never shown, known to no one
        return nullptr;
    }
    connect(editor, &TaskEditorWindow::closeSig, this,
            [this, task, editor] { closed(task, editor); });
    m_editors.insert(task, editor);
    editor->show();
    return editor;
}

void TaskEditorRegistry::closed(TaskBasis *task, QWidget *editor)
{
    // The entry is removed only while it still holds this editor; closeEditorOf has already taken
    // it out.
    if (m_editors.value(task) == editor)
        m_editors.remove(task);
    emit editorClosed(task);
    // Deletion waits because this runs inside the editor's own close handling.
    editor->deleteLater();
}

void TaskEditorRegistry::raise(QWidget *editor)
{
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void TaskEditorRegistry::closeEditorOf(const TaskBasis *task)
{
    // The entry is taken before close(), so the closed() that close() sets off finds no entry to
    // remove.
    const QPointer<QWidget> editor = m_editors.take(task);
    if (!editor)
        return;
    editor->close();
    // An editor whose close was refused or never handled goes all the same.
    if (editor)
        editor->deleteLater();
}

void TaskEditorRegistry::shutdown()
{
    m_shutDown = true;
    closeAll();
}

void TaskEditorRegistry::closeAll()
{
    // The keys are copied first because each close removes its entry from the hash.
    const QList<const TaskBasis *> tasks = m_editors.keys();
    for (const TaskBasis *task : tasks)
        closeEditorOf(task);
}
