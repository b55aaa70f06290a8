#pragma once

#include "TaskEditorWindow.h"
#include "ui_VideoQtWidgets.h"

class AVS_Task;

// The editor window of one audio-separation task: the shared preview, range and transport,
// the stems to produce and the output format.
class VideoQtWidgets : public TaskEditorWindow
{
    Q_OBJECT

public:
    explicit VideoQtWidgets(QWidget *parent = nullptr);

    bool set_mytask(AVS_Task *task);
    AVS_Task *task() const { return mytask; }

    // The stems from the two check boxes, Instrumental first.
    void set_default_Models_Type_list();
    // Checks the task's format and follows the format buttons.
    void init_OutType_suffix();

    Ui_VideoQtWidgetsClass ui;
    AVS_Task *mytask = nullptr; // not owned

protected:
    void taskClosed() override;

private:
    void myInIt(AVS_Task *task);
};
