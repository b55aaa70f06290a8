#pragma once

#include <QString>

#include <string>

// The file checks both engines make when a task starts, and the rule that names output files.
// Texts are translated under the context "TaskFiles" and name the path concerned.
class TaskFiles
{
public:
    // What lies at a path, without following a last symbolic link.
    enum Look { Free, Taken, Failed };

    // Not empty when something other than a regular file (or a link to one) lies at the path:
    // a FIFO or a device would block in open(), a folder is no medium. A missing path is left
    // to the caller.
    static QString checkInput(const std::string &path);
    // Empty when the output folder is an absolute path to an existing folder that can be
    // written; else the reason. A folder without any write permission bit counts as read-only
    // even for root.
    static QString checkOutputFolder(const std::string &dir);
    // Empty when a file can be made in the system's temporary folder; else the reason.
    static QString checkTemporaryFolder();

    // The name a new task takes from its input file, which names its outputs: the file name
    // without its leading dots and without its last suffix ("Mr. Brightside.wav" gives
    // "Mr. Brightside", ".hidden.wav" gives "hidden", "...wav" gives "wav", "notes" stays
    // whole, "take." gives "take"). Never empty, never starting with a dot.
    static std::string taskName(const QString &path);

    // Candidate n of an output name: dir + "/" + stem + tag + ("_" + n when n > 0) + "." + ext.
    // A stem too long for the file system's name limit is cut (at a character boundary) so
    // that every candidate up to maxTries fits; the tag and the extension stay whole. Empty
    // when even an empty stem does not fit.
    static std::string candidate(const std::string &dir, const std::string &stem,
                                 const std::string &tag, const std::string &ext, int n);
    // Looks at a path; error receives errno when the result is Failed.
    static Look look(const std::string &path, int *error = nullptr);
    // Text for a naming failure at path with errno error.
    static QString namingError(const std::string &path, int error);

    // Tries of the naming rule before it gives up.
    static constexpr int maxTries = 10000;
    // Replaces look() in tests (for example to report a folder that cannot be searched).
    static Look (*lookOverride)(const std::string &path, int *error);
};
