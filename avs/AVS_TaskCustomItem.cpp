/*
 * Fills the common task row for separation jobs. The looks table gives each state its label and
 * dot. showDetails fills the duration, the info text and the thumbnail, and makeEditor opens a
 * VideoQtWidgets on the edited task.
 */
#include "AVS_TaskCustomItem.h"

#include "AVS_Task.h"
#include "AVS_Task_QTtool.h"
#include "MyImageIcon.h"
#include "SRTQTime.h"
#include "VideoQtWidgets.h"
#include "ui_TaskCustomItem.h"

namespace {
// Labels are marked for translation under the context passed to the base.
const TaskCustomItem::StateLook looks[] = {
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "未知状态"), &MyImageIcon::unsetDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "读取"), &MyImageIcon::waitingDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "分离中"), &MyImageIcon::runningDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "完成"), &MyImageIcon::finishedDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "取消"), &MyImageIcon::cancelDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "错误"), &MyImageIcon::errorDot},
};
} // namespace

AVS_TaskCustomItem::AVS_TaskCustomItem(AVS_Task *task, int index, QWidget *)
    : TaskCustomItem(task, index, "AVS_TaskCustomItem", looks)
{
    reloadData();
}

AVS_Task *AVS_TaskCustomItem::avsTask() const
{
    // The constructor hands the base an AVS_Task, which is what makes this cast hold.
    return static_cast<AVS_Task *>(task);
}

void AVS_TaskCustomItem::showDetails(const TaskBasis &)
{
    AVS_Task *t = avsTask();
    ui->durationlabel->setText(SRTQTime(t->durationMs).toString(QStringLiteral("hh:mm:ss")));
    {
        // The inputs lock is held only while the info text is built, scoped by the braces.
        const auto lock = t->lockInputs();
        ui->info_label->setText(AVS_Task_QTtool::getShowInfo(t));
    }
    ui->thumbnaillabel->setPixmap(MYIMAGE_ICON->defaultThumbnail);
}

TaskEditorWindow *AVS_TaskCustomItem::makeEditor(TaskBasis *edited)
{
    // Created without a parent and pointed at the edited task.
    auto *opened = new VideoQtWidgets(nullptr);
    opened->set_mytask(static_cast<AVS_Task *>(edited));
    return opened;
}
