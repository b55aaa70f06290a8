/*
 * Shows one upscaling task as a list row and opens its editor. The shared row base takes the state
 * table below and calls showDetails to fill the size, info and thumbnail.
 */
#include "SR_TaskCustomItem.h"

#include "AVS_Task_QTtool.h"
#include "MyImageIcon.h"
#include "SR_Task.h"
#include "SR_editQtWidgets.h"
#include "ui_TaskCustomItem.h"

namespace {
// There is one entry per state: a translatable label paired with the dot icon the row shows for
// that state.
const TaskCustomItem::StateLook looks[] = {
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "未知状态"), &MyImageIcon::unsetDot},
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "读取"), &MyImageIcon::waitingDot},
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "运行中"), &MyImageIcon::runningDot},
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "完成"), &MyImageIcon::finishedDot},
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "取消"), &MyImageIcon::cancelDot},
    {QT_TRANSLATE_NOOP("SR_TaskCustomItem", "错误"), &MyImageIcon::errorDot},
};
} // namespace

// The parent argument is not passed on. reloadData fills the row from the task as soon as the row
// is built.
SR_TaskCustomItem::SR_TaskCustomItem(SR_Task *task, int index, QWidget *)
    : TaskCustomItem(task, index, "SR_TaskCustomItem", looks)
{
    reloadData();
}

SR_Task *SR_TaskCustomItem::srTask() const
{
    // The row is only ever built from an SR_Task, so downcasting the base's task pointer holds.
    return static_cast<SR_Task *>(task);
}

void SR_TaskCustomItem::showDetails(const TaskBasis &)
{
    SR_Task *t = srTask();
    // This label shows the stored picture size, such as "1920x1080". A task never probed keeps the
    // default of -1 x -1 and shows "-1x-1".
    ui->durationlabel->setText(
        QStringLiteral("%1x%2").arg(t->mediaSize.width()).arg(t->mediaSize.height()));
    ui->info_label->setText(AVS_Task_QTtool::getShowInfo(t));
    // The 160 x 90 thumbnail, fitted into the label's 112 x 63 rather than cut off.
    const QSize room = ui->thumbnaillabel->maximumSize().boundedTo(QSize(112, 63));
    // A null thumbnail is passed through unscaled. A 160 x 90 image with 112 x 63 of room scales
    // to exactly 112 x 63, because both are 16:9.
    ui->thumbnaillabel->setPixmap(QPixmap::fromImage(
        t->thumbnail.isNull()
            ? t->thumbnail
            : t->thumbnail.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

TaskEditorWindow *SR_TaskCustomItem::makeEditor(TaskBasis *edited)
{
    // The caller takes the editor, and the editor works on the edited task itself rather than on a
    // copy.
    auto *opened = new SR_editQtWidgets;
    opened->set_mytask(static_cast<SR_Task *>(edited));
    return opened;
}
