#pragma once

#include "SR_TaskProcessor_QT.h"

#include <QListWidget>
#include <QMutex>

class SR_Task;
class QMenu;
class SR_TaskCustomItem;
class TaskBasis;
class TaskEditorRegistry;

// The super-resolution task list: one row per task of the page, in the page's order, with a
// context menu to reveal files, open the editor, reset and delete.
class SR_TaskQListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit SR_TaskQListWidget(QWidget *parent = nullptr);
    ~SR_TaskQListWidget() override;

    void addData(SR_TaskList *list);
    void setSelect_row(qint64 row);
    void reloadData();
    void updataUI();
    void del();
    void showRawPath(int mode);
    void openEdit();
    void resetObj(int mode);
    void show_Contextmenu1(const QPoint &point);
    void ExportObj(int);

    // The menu of the selected rows (null without a selection); the caller runs and deletes it.
    QMenu *makeContextMenu();

    SR_TaskCustomItem *rowWidget(int row) const;
    // Redraws the row that shows the task, if any.
    void reloadRowOf(const TaskBasis *task);

    // The open editors, one per task; they close when their task is deleted.
    TaskEditorRegistry *editors;

    QMutex mutex;
    int select_row = 0;
    SR_TaskList *tasks = nullptr; // the page's, not owned

signals:
    void editpushButt(int tag);
    void delitemSig(int index);

private:
    // Rows of the selected items, in the order the view reports them.
    QList<int> selectedRows() const;
};
