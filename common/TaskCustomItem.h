#pragma once

#include <QWidget>

class MyImageIcon;
class QPixmap;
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

public:
    // How a row shows one task state: its text (marked with QT_TRANSLATE_NOOP in the row's
    // context) and its dot.
    struct StateLook
    {
        const char *text;
        QPixmap MyImageIcon::*dot;
    };

protected:
    // The state text translated in `context` and its dot, the progress bar while running, the
    // result text as tooltip of an Error (no state clears it). looks[s] is the look of state
    // s; any other state changes nothing.
    void showState(const TaskBasis &task, const char *context, const StateLook (&looks)[6]);
};
