/*
 * Static helpers for a tool page's output folder: choosing the folder to use, showing it shortened
 * on a button, setting up an open dialog, and checking before a run that it can be written.
 * resolve and ensureWritable both make a missing folder with mkpath.
 */
#include "TaskOutputFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

QString TaskOutputFolder::resolve(const QString &stored)
{
    // QFileInfo::isWritable is false for a missing path, so a removed folder also falls back to
    // the default.
    if (!stored.isEmpty() && QFileInfo(stored).isWritable())
        return stored;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
                           QStringLiteral("/MIRAVO/export");
    QDir().mkpath(folder);
    return folder;
}

void TaskOutputFolder::showIn(QPushButton *label, const QString &folder, int pageWidth)
{
    const QFontMetrics metrics(label->font());
    // With a page 1000 pixels wide the text is cut to 400 pixels, keeping both ends of the path.
    label->setText(metrics.elidedText(folder, Qt::ElideMiddle, int(pageWidth * 0.4)));
}

void TaskOutputFolder::prepareDialog(QFileDialog &dialog, QFileDialog::FileMode mode,
                                     const QString &title)
{
    const QStringList movies = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    dialog.setWindowTitle(title);
    dialog.setDirectory(movies.value(0, QDir::homePath()));
}

bool TaskOutputFolder::ensureWritable(QWidget *parent, const QString &folder)
{
    if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isWritable())
        return true;
    QMessageBox::warning(parent, tr("警告"), tr("输出文件夹不能写入:") + "\n" + folder);
    return false;
}
