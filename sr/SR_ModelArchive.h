#pragma once

#include <QString>
#include <QStringList>

// Unpacking of the super-resolution model archive into a model folder.
class SR_ModelArchive
{
public:
    enum class Failure {
        None,
        Missing,
        Unsafe,
        ToolFailed,
        Timeout,
        NoModels,
        MoveFailed,
        Encrypted,
        TooManyEntries,
        TooLarge,
        DiskFull,   // detail: the bytes the archive unpacks to, when known
        Interrupted // the application quit or the window closed during the wait; the tool was
                    // stopped
    };

    // An archive with more entries, or whose entries add up to more bytes, is refused before
    // anything is written.
    static constexpr int kMaxEntries = 1000;
    static constexpr qint64 kMaxUnpackedBytes = qint64(2) << 30;

    struct Result
    {
        Failure failure = Failure::None;
        QString detail;   // the offending entry, the tool's message or the file that failed
        int exitCode = 0; // the tool's, when it ended by itself
        int modelFiles = 0;
        bool ok() const { return failure == Failure::None; }
    };

    struct Command
    {
        QString program; // empty: this system has no unpacking tool
        QStringList arguments;
    };

    // What unzip's listing says of an archive.
    struct Listing
    {
        QStringList names;
        int entries = 0;
        quint64 unpackedBytes = 0; // what the entries declare, added up (saturating)
        bool hasLink = false;
        bool encrypted = false;
    };

    // The tool that unpacks zipPath into destDir on Windows ("powershell") and macOS ("unzip",
    // without asking for a password); no program on any other system.
    static Command platformCommand(const QString &productType, const QString &kernelType,
                                   const QString &zipPath, const QString &destDir);

    // Unpacks zipPath into destDir with command, or with extractModels when there is no program.
    // Before unzip runs, checkArchive must pass and destDir's disk must have room for what the
    // archive declares (DiskFull), and unzip may not add more to destDir than that. What a failed
    // unzip made in destDir is removed again.
    static Result unpack(const Command &command, const QString &zipPath, const QString &destDir,
                         int timeoutMs);

    // Runs a tool with its standard input closed and without a controlling terminal; Timeout
    // when it takes longer than timeoutMs. With a watched folder, the tool is stopped (Unsafe)
    // as soon as that folder holds more than maxGrowth bytes more than at the start. Every
    // tool run here waits as ChildWait::painting does: on the GUI thread the window keeps
    // painting, and a quit of the application or a close of the window of a
    // ChildWait::WindowScope stops the tool (Interrupted).
    static Result runTool(const Command &command, int timeoutMs, const QString &watched = {},
                          qint64 maxGrowth = 0);

    // Checks the archive first (checkArchive) and the free space of destDir against what it
    // declares (DiskFull), extracts into a fresh private folder inside destDir, then moves the
    // regular ".bin" and ".param" files of its top level and of its first-level sub-folders into
    // destDir, replacing older files (a link in destDir is replaced, never followed).
    static Result extractModels(const QString &zipPath, const QString &destDir, int timeoutMs);

    // Reads the archive's listing without unpacking anything, and refuses an archive that is
    // encrypted, holds more than kMaxEntries entries, declares more than kMaxUnpackedBytes, or
    // has an entry that is a symbolic link or could land outside the extraction folder.
    static Result checkArchive(const QString &zipPath, int timeoutMs, Listing *listing);

    // True when an entry name could land outside the extraction folder.
    static bool isUnsafeName(const QString &name);

private:
    static Result readListing(const QString &zipPath, int timeoutMs, Listing *listing);
};
