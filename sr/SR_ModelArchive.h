#pragma once

#include <QString>
#include <QStringList>

// Unpacking of the super-resolution model archive into a model folder.
class SR_ModelArchive
{
public:
    enum class Failure { None, Missing, Unsafe, ToolFailed, Timeout, NoModels, MoveFailed };

    struct Result
    {
        Failure failure = Failure::None;
        QString detail; // the offending entry, the tool's message or the file that failed
        int modelFiles = 0;
        bool ok() const { return failure == Failure::None; }
    };

    struct Command
    {
        QString program; // empty: this system has no unpacking tool
        QStringList arguments;
    };

    // The tool that unpacks zipPath into destDir on Windows ("powershell") and macOS ("unzip");
    // no program on any other system.
    static Command platformCommand(const QString &productType, const QString &kernelType,
                                   const QString &zipPath, const QString &destDir);

    // Runs a tool with its standard input closed; Timeout when it takes longer than timeoutMs.
    static Result runTool(const Command &command, int timeoutMs);

    // Checks every entry first (no absolute path, no "..", no symbolic link), extracts into a
    // fresh private folder inside destDir, then moves the regular ".bin" and ".param" files of
    // its top level and of its first-level sub-folders into destDir, replacing older files
    // (a link in destDir is replaced, never followed).
    static Result extractModels(const QString &zipPath, const QString &destDir, int timeoutMs);

    // The entry names and whether any entry is a symbolic link, from unzip's listing.
    static Result listEntries(const QString &zipPath, int timeoutMs, QStringList *names,
                              bool *hasLink);
    // True when an entry name could land outside the extraction folder.
    static bool isUnsafeName(const QString &name);
};
