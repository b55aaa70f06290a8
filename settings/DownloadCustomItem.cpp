/*
 * Draws one model download row from its DownloadListOBJ and redraws it on each update signal. Its
 * button starts or stops the download after the save folder is checked, and move or download
 * failures appear in non-modal warning boxes.
 */
#include "DownloadCustomItem.h"

#include "DownloadListOBJ.h"

#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {
const QString kIconFolder = QStringLiteral(":/new/1_1image/Resource/image/tarnwick/1.1/");
}

DownloadCustomItem::DownloadCustomItem(DownloadListOBJ *obj, int /*index*/)
    : QWidget(nullptr)
    , obj(obj)
{
    ui.setupUi(this);
    connect(obj, &DownloadListOBJ::updataSig, this, &DownloadCustomItem::upDataUi);
    connect(obj, &DownloadListOBJ::moveFailedSig, this, &DownloadCustomItem::showMoveFailed);
    connect(obj, &DownloadListOBJ::downloadFailedSig, this,
            &DownloadCustomItem::showDownloadFailed);
    upDataUi();
    connect(ui.pushButton, &QPushButton::clicked, this, &DownloadCustomItem::onButtonClicked);
}

DownloadCustomItem::DownloadCustomItem(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
}

void DownloadCustomItem::upDataUi()
{
    ui.name_label->setText(obj->name);
    ui.infolabel->setText(obj->info);
    // A progress of zero or less offers Download, and any positive value offers Stop. The label
    // follows progress, not isDownloading.
    if (obj->progress <= 0) {
        ui.pushButton->setIcon(QIcon(kIconFolder + "icloud.and.arrow.down.fill.svg"));
        ui.pushButton->setText(tr("下载"));
    } else {
        ui.pushButton->setIcon(QIcon(kIconFolder + "icloud.slash.svg"));
        ui.pushButton->setText(tr("停止"));
    }
    // The bar is hidden by default and shown again only for a remote model that is downloading, so
    // a local or idle row never keeps a bar.
    ui.progressBar->hide();
    if (obj->isLocal) {
        ui.imagelabel->setPixmap(QPixmap(kIconFolder + "arrow.down.circle.fill.svg"));
        // A local model gets no button, so neither Download nor Stop is offered.
        ui.pushButton->hide();
    } else {
        ui.imagelabel->setPixmap(QPixmap(kIconFolder + "arrow.down.circle.svg"));
        ui.pushButton->show();
        if (obj->isDownloading) {
            ui.progressBar->show();
            ui.progressBar->setValue(obj->progress);
        }
    }
}

void DownloadCustomItem::onButtonClicked()
{
    // Both tests are needed: QDir of an empty path means the current directory, whose exists()
    // would pass on its own.
    if (QDir(obj->savePath).exists() && !obj->savePath.isEmpty()) {
        if (obj->isDownloading) {
            obj->stopDownload();
        } else {
            obj->startDownload(); // redraws the row, also when it failed at once
        }
        return;
    }
    // A missing folder starts nothing; the user must set a new save path and click again.
    QMessageBox box(QMessageBox::Warning, QString(),
                    tr("错误!输出目录不存在") + "\n" + obj->savePath + "\n" +
                        tr("请重新设置保存路径"));
    box.addButton(tr("OK"), QMessageBox::ActionRole);
    box.exec();
}

void DownloadCustomItem::showMoveFailed(const QString &message)
{
    showFailure(tr("模型文件移动失败") + "\n" + message);
}

void DownloadCustomItem::showDownloadFailed(const QString &reason)
{
    showFailure(tr("模型下载失败") + "\n" + obj->name + "\n" + reason);
}

void DownloadCustomItem::showFailure(const QString &text)
{
    // Non-modal: it comes from a network reply's handler and must not hold up the window.
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::NoButton,
                                window(), Qt::Dialog);
    // The box deletes itself on close, so no owner has to free each failure's box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("downloadFailureBox"));
    box->addButton(tr("OK"), QMessageBox::ActionRole);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
