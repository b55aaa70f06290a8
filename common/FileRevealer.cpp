/*
 * Shows paths in the desktop's file manager by sending every request through one replaceable
 * handler, which falls back to launch. On macOS, launch runs open, adding -R to select. Elsewhere,
 * selection goes to the freedesktop FileManager1 ShowItems call on the session D-Bus. It falls
 * back to opening each parent folder when the bus is missing or the call fails. Opening a folder
 * goes straight to QDesktopServices.
 */
#include "FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
FileRevealer::Handler &handler()
{
    // One handler for the process, empty until setHandler, so dispatch uses launch until then.
    static FileRevealer::Handler current;
    return current;
}

void dispatch(FileRevealer::Action action, const QStringList &paths)
{
    if (handler())
        handler()(action, paths);
    else
        FileRevealer::launch(action, paths);
}

#ifndef Q_OS_MACOS
void openParentFolders(const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        // Two files in one folder open it once: /a/x.png and /a/y.png give just /a.
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : folders)
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void showItems(const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            existing << path;
    }
    // When none of the paths exists, there is no call and no fallback.
    if (existing.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : existing)
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is the startup id, left empty.
    call << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentFolders(existing);
        return;
    }
    // Asynchronous, with a 5000 ms timeout; the watcher deletes itself once the call answers or
    // times out, and an error falls back to the parent folders.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [existing](QDBusPendingCallWatcher *self) {
                         if (self->isError())
                             openParentFolders(existing);
                         self->deleteLater();
                     });
}
#endif
} // namespace

void FileRevealer::reveal(const QStringList &paths)
{
    dispatch(Action::SelectItems, paths);
}

void FileRevealer::openFolder(const QString &folder)
{
    dispatch(Action::OpenFolder, {folder});
}

void FileRevealer::setHandler(Handler handler)
{
    ::handler() = std::move(handler);
}

void FileRevealer::launch(Action action, const QStringList &paths)
{
#ifdef Q_OS_MACOS
    QStringList arguments;
    if (action == Action::SelectItems)
        arguments << QStringLiteral("-R");
    arguments << paths;
    QProcess::startDetached(QStringLiteral("open"), arguments);
#else
    if (action == Action::SelectItems) {
        showItems(paths);
        return;
    }
    for (const QString &folder : paths)
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}
