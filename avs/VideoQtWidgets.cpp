/*
 * The editor for one separation task. set_mytask opens the shared transport on the task's range
 * fields, sets the stem check boxes and format buttons from the task, and starts playback. Later
 * clicks write back into the task under its input lock. taskClosed clears the pointer, so after
 * that the click handlers do nothing.
 */
#include "VideoQtWidgets.h"

#include "AVS_Task.h"
#include "MediaRangeControl.h"
#include "OutputFormat.h"

#include <QFileInfo>
#include <QGraphicsScene>

VideoQtWidgets::VideoQtWidgets(QWidget *parent)
    : TaskEditorWindow(parent)
{
    ui.setupUi(this);
    MediaRangeControl::keepKeysForEditor(this);
}

bool VideoQtWidgets::set_mytask(AVS_Task *task)
{
    // Always true: the task is never rejected here.
    myInIt(task);
    return true;
}

void VideoQtWidgets::myInIt(AVS_Task *task)
{
    mytask = task;
    openTransport(transportOf(ui), new QGraphicsScene(this), task, &task->inTimeMs,
                  &task->outTimeMs, &task->durationMs, true);

    // Both boxes are cleared first, so only the task's own stems end up checked.
    ui.Instrumental_checkBox->setChecked(false);
    ui.Vocals_checkBox->setChecked(false);
    {
        // The lock covers only the reading of the list and is released before the connections are
        // made.
        const auto lock = task->lockInputs();
        for (const AVS_MDXNet_Models_Type type : task->modelTypes) {
            if (type == Instrumental)
                ui.Instrumental_checkBox->setChecked(true);
            else if (type == Vocals)
                ui.Vocals_checkBox->setChecked(true);
        }
    }
    // clicked is emitted only for user clicks, not for setChecked, so seeding the boxes above does
    // not write back to the task.
    connect(ui.Instrumental_checkBox, &QCheckBox::clicked, this,
            &VideoQtWidgets::set_default_Models_Type_list);
    connect(ui.Vocals_checkBox, &QCheckBox::clicked, this,
            &VideoQtWidgets::set_default_Models_Type_list);

    init_OutType_suffix();
    startPlayback(true);
}

void VideoQtWidgets::taskClosed()
{
    mytask = nullptr;
}

void VideoQtWidgets::set_default_Models_Type_list()
{
    if (!mytask)
        return;
    // The list is rebuilt from both boxes in a fixed order, Instrumental then Vocals, whatever the
    // order of the clicks; with both unchecked it is empty.
    std::vector<AVS_MDXNet_Models_Type> types;
    if (ui.Instrumental_checkBox->isChecked())
        types.push_back(Instrumental);
    if (ui.Vocals_checkBox->isChecked())
        types.push_back(Vocals);
    const auto lock = mytask->lockInputs();
    mytask->modelTypes = std::move(types);
}

void VideoQtWidgets::init_OutType_suffix()
{
    std::string suffix;
    {
        // The suffix is copied under the lock and compared after the lock is released.
        const auto lock = mytask->lockInputs();
        suffix = mytask->outSuffix;
    }
    // Any suffix other than these three selects the default button.
    if (suffix == "mp3")
        ui.mp3_radioButton->setChecked(true);
    else if (suffix == "wav")
        ui.wav_radioButton->setChecked(true);
    else if (suffix == "mp4")
        ui.mp4_radioButton->setChecked(true);
    else
        ui.default_radioButton->setChecked(true);

    connect(
        ui.suffix_buttonGroup, &QButtonGroup::buttonClicked, ui.suffix_buttonGroup,
        [this](QAbstractButton *button) {
            if (!mytask)
                return;
            std::string chosen;
            if (button == ui.mp3_radioButton) {
                chosen = "mp3";
            } else if (button == ui.wav_radioButton) {
                chosen = "wav";
            } else if (button == ui.mp4_radioButton) {
                chosen = "mp4";
            } else {
                // The default button stores the suffix that followInputStem derives from the
                // task's URL and media type, computed before the lock is taken.
                chosen = OutputFormat::followInputStem(mytask->getUrl(), mytask->mediaType);
            }
            const auto lock = mytask->lockInputs();
            mytask->outSuffix = chosen;
        },
        Qt::DirectConnection);
}
