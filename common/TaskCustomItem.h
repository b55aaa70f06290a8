#pragma once

#include <QWidget>

class TaskBasis;

namespace Ui {
class TaskCustomItem;
}

// Base widget of one task-list row. Subclasses draw the task and open its editor.
class TaskCustomItem : public QWidget
{
    Q_OBJECT

public:
    explicit TaskCustomItem(QWidget *parent);
    TaskCustomItem(TaskBasis *task, int index);
    ~TaskCustomItem() override;

    int index = -1;
    TaskBasis *task = nullptr; // not owned
    QWidget *editor = nullptr;
    Ui::TaskCustomItem *ui = nullptr;

public slots:
    virtual void relink_file();
    virtual void reloadData();
    virtual void openEditWin();

signals:
    void editpushButt(int index);
};
