#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMimeData;
class QWidget;

// The adding of files both tool pages share: the paths of a drop, the walk over the added
// paths with the probe, and the one warning that lists the refused files.
class TaskFileIntake
{
public:
    TaskFileIntake() = delete;

    // A drag is accepted when it carries URLs.
    static bool acceptsDrag(const QMimeData *mime);
    // Every URL of the drop as a local path, in order; a URL that is not a local file gives
    // an empty path (which the walk drops).
    static QStringList dropPaths(const QMimeData *mime);

    // The folder's entries (folders first, then files, without "." and ".."), not recursive;
    // returns -1: a folder among the added paths yields no task.
    static int getFileList(const QString &folder, QStringList *entries);

    // For each path, in order: a folder is listed and refused, a missing path or an empty text
    // dropped without a word, a file probed with probe(Task &, const QString &path). The
    // accepted tasks are returned, fully built, for the caller to append after the last probe
    // (a probe runs a nested event loop in which timers redraw the rows). Once stop() is true
    // after a probe, the walk ends there and gives no task; that file is neither accepted nor
    // refused.
    template<typename Task, typename Probe, typename Stop>
    static std::vector<std::shared_ptr<Task>> probeFiles(const QStringList &paths, Probe &&probe,
                                                         QStringList *accepted,
                                                         QStringList *refused, Stop &&stop)
    {
        std::vector<std::shared_ptr<Task>> tasks;
        for (const QString &path : paths) {
            if (!isFileToProbe(path, refused))
                continue;
            auto task = std::make_shared<Task>();
            const bool taken = probe(*task, path);
            if (stop())
                return {};
            if (taken) {
                tasks.push_back(std::move(task));
                if (accepted)
                    accepted->append(path);
            } else if (refused) {
                refused->append(path);
            }
        }
        return tasks;
    }

    // Whether the path is an existing file to probe; a folder goes to getFileList and
    // `refused`.
    static bool isFileToProbe(const QString &path, QStringList *refused);

    // One warning box titled `title` (translated by the caller's page) listing every refused
    // path followed by "\n"; nothing when the list is empty.
    static void warnRefused(QWidget *parent, const QString &title, const QStringList &refused);
};
