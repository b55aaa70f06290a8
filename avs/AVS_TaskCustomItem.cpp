#include "AVS_TaskCustomItem.h"

#include "AVS_Task.h"
#include "AVS_Task_QTtool.h"
#include "MyImageIcon.h"
#include "SRTQTime.h"
#include "TaskEditorRegistry.h"
#include "VideoQtWidgets.h"
#include "ui_TaskCustomItem.h"

namespace {
const TaskCustomItem::StateLook stateLooks[] = {
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "未知状态"), &MyImageIcon::unsetDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "读取"), &MyImageIcon::waitingDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "分离中"), &MyImageIcon::runningDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "完成"), &MyImageIcon::finishedDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "取消"), &MyImageIcon::cancelDot},
    {QT_TRANSLATE_NOOP("AVS_TaskCustomItem", "错误"), &MyImageIcon::errorDot},
};
} // namespace

AVS_TaskCustomItem::AVS_TaskCustomItem(AVS_Task *task, int index, QWidget *)
    : TaskCustomItem(task, index)
{
    reloadData();
}

AVS_Task *AVS_TaskCustomItem::avsTask() const
{
    return static_cast<AVS_Task *>(task);
}

void AVS_TaskCustomItem::reloadData()
{
    if (!MYIMAGE_ICON)
        MYIMAGE_ICON = new MyImageIcon;
    AVS_Task *t = avsTask();
    if (!t)
        return;

    ui->name_label->setText(QString::fromStdString(t->getName()));
    ui->durationlabel->setText(SRTQTime(t->durationMs).toString(QStringLiteral("hh:mm:ss")));
    {
        const auto lock = t->lockInputs();
        ui->info_label->setText(AVS_Task_QTtool::getShowInfo(t));
    }
    ui->Relink_pushButton->hide();
    ui->thumbnaillabel->setPixmap(MYIMAGE_ICON->defaultThumbnail);
    ui->progressBar->hide();

    showState(*t, "AVS_TaskCustomItem", stateLooks);
}

void AVS_TaskCustomItem::openEditWin()
{
    emit editpushButt(index);
    AVS_Task *t = avsTask();
    if (editors) {
        editor = editors->open<VideoQtWidgets>(
            t, [] { return new VideoQtWidgets(nullptr); },
            [t](VideoQtWidgets *opened) { opened->set_mytask(t); });
        return;
    }
    auto *opened = new VideoQtWidgets(nullptr);
    editor = opened;
    connect(opened, &VideoQtWidgets::closeSig, this, [this, opened] {
        reloadData();
        opened->deleteLater();
    });
    opened->set_mytask(t);
    opened->show();
}
