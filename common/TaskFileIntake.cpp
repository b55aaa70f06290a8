/*
 * Turns a drop into local paths and screens each path before a probe: a drag counts only when it
 * carries URLs, each URL becomes a local path, a folder is refused, a missing path is skipped, and
 * the refused paths end in one warning box. Every function is static and no state is shared
 * between calls.
 */
#include "TaskFileIntake.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

bool TaskFileIntake::acceptsDrag(const QMimeData *mime)
{
    return mime && mime->hasUrls();
}

QStringList TaskFileIntake::dropPaths(const QMimeData *mime)
{
    QStringList paths;
    // A null or URL-less drop gives an empty list, so the walk has nothing to do.
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls())
        paths << url.toLocalFile();
    return paths;
}

int TaskFileIntake::getFileList(const QString &folder, QStringList *entries)
{
    const QDir dir(folder);
    const QFileInfoList list =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    if (entries) {
        for (const QFileInfo &info : list)
            entries->append(info.absoluteFilePath());
    }
    return -1;
}

bool TaskFileIntake::isFileToProbe(const QString &path, QStringList *refused)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir()) {
        // A folder adds nothing; say so rather than ignore it.
        getFileList(path, nullptr);
        if (refused)
            refused->append(path);
        return false;
    }
    // A path that does not exist gives false without being added to refused, so it is dropped
    // without a warning.
    return info.exists();
}

void TaskFileIntake::warnRefused(QWidget *parent, const QString &title, const QStringList &refused)
{
    if (refused.isEmpty())
        return;
    QString text;
    for (const QString &path : refused)
        text += path + "\n";
    QMessageBox::warning(parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
