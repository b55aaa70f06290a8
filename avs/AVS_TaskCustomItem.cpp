#include "AVS_TaskCustomItem.h"

#include "AVS_Task.h"
#include "AVS_Task_QTtool.h"
#include "MyImageIcon.h"
#include "SRTQTime.h"
#include "TaskEditorRegistry.h"
#include "VideoQtWidgets.h"
#include "ui_TaskCustomItem.h"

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

    switch (t->getState()) {
    case TaskState::NotSet:
        ui->state_label->setText(tr("未知状态"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->unsetDot);
        break;
    case TaskState::Waiting:
        ui->state_label->setText(tr("读取"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->waitingDot);
        break;
    case TaskState::Start:
        ui->state_label->setText(tr("分离中"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->runningDot);
        ui->progressBar->show();
        ui->progressBar->setValue(int(t->getProgress() * 100.0));
        break;
    case TaskState::Finished:
        ui->state_label->setText(tr("完成"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->finishedDot);
        break;
    case TaskState::Cancel:
        ui->state_label->setText(tr("取消"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->cancelDot);
        break;
    case TaskState::Error:
        ui->state_label->setText(tr("错误"));
        ui->state_image_label->setPixmap(MYIMAGE_ICON->errorDot);
        ui->state_label->setToolTip(QString::fromStdString(t->getOutInfo()));
        break;
    default:
        break;
    }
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
