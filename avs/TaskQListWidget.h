#pragma once

#include "AVS_TaskProcessor.h"
#include "TaskEditorRegistry.h"

#include <QListWidget>
#include <QMutex>

class AVS_TaskCustomItem;
class QMenu;
class TaskBasis;

// The audio-separation page's list: one row per task of the page's list, a context menu on
// the selected rows and the operations behind it. The page owns the tasks; the list owns the
// rows and the open editors (keyed by task, so rebuilding the rows leaves them alone).
class TaskQListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit TaskQListWidget(QWidget *parent = nullptr);
    ~TaskQListWidget() override;

    void addData(AVS_TaskList *list);
    void setSelect_row(qint64 row);
    // Rebuilds every row.
    void reloadData();
    // Redraws every row from its task.
    void updataUI();
    // Deletes the selected tasks, refusing the one a run has in hand.
    void del();
    // Reveals the source (mode 0) or the output files (mode 1) of the selected tasks.
    void showRawPath(int mode);
    void openEdit();
    // Mode 0: Waiting with the whole range and no output files; mode 1: Waiting only.
    void resetObj(int mode);
    void show_Contextmenu1(const QPoint &point);
    void ExportObj(int);

    // The menu of the selected rows (null without a selection); the caller runs and deletes it.
    QMenu *makeContextMenu();
    AVS_TaskCustomItem *rowWidget(int row) const;
    AVS_TaskCustomItem *rowOf(const TaskBasis *task) const;
    TaskEditorRegistry &editors() { return m_editors; }

    QMutex mutex;
    int select_row = 0;
    AVS_TaskList *tasks = nullptr; // not owned

signals:
    void editpushButt(int tag);
    void delitemSig(int index);

private:
    QList<int> selectedRows() const;

    TaskEditorRegistry m_editors;
};
