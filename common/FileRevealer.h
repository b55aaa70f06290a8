#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Shows files and folders in the system's file manager. Everything that starts another program
// goes through one handler, which tests replace to record what would be shown.
class FileRevealer
{
public:
    enum class Action { SelectItems, OpenFolder };
    using Handler = std::function<void(Action action, const QStringList &paths)>;

    // Selects the items in a file-manager window.
    static void reveal(const QStringList &paths);
    // Opens a folder in the file manager.
    static void openFolder(const QString &folder);

    // Replaces the launching; an empty handler restores the platform's own.
    static void setHandler(Handler handler);

    // The platform's launching: macOS "open" ("-R" to select), elsewhere the freedesktop file
    // manager's ShowItems call, falling back to opening the parent folders.
    static void launch(Action action, const QStringList &paths);
};
