#include "SR_ModelArchive.h"

#include "ChildProcess.h"
#include "ChildWait.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

SR_ModelArchive::Result failed(SR_ModelArchive::Failure failure, const QString &detail)
{
    SR_ModelArchive::Result result;
    result.failure = failure;
    result.detail = detail;
    return result;
}

// The bytes of the regular files under folder, links not followed.
qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            total += info.size();
    }
    return total;
}

// One run of a tool, standard input closed and no terminal to ask on; the output is kept when
// out is given. The wait is sliced so that a watched folder can be measured while it fills, and
// on the GUI thread the window keeps painting meanwhile.
SR_ModelArchive::Result run(const QString &program, const QStringList &arguments, int timeoutMs,
                            QByteArray *out, const QString &watched = {}, qint64 maxGrowth = 0)
{
    QProcess process;
    ChildProcess::dieWithParentWithoutTerminal(process);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!out)
        process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 base = watched.isEmpty() ? 0 : folderBytes(watched);
    const auto overgrown = [&] {
        return !watched.isEmpty() && folderBytes(watched) - base > maxGrowth;
    };
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return failed(SR_ModelArchive::Failure::ToolFailed, program + ": " + process.errorString());
    bool grew = false;
    bool interrupted = false;
    const bool ended = ChildWait::painting(
        process, timeoutMs,
        [&] {
            grew = overgrown();
            return grew;
        },
        &interrupted);
    if (interrupted)
        return failed(SR_ModelArchive::Failure::Interrupted, program);
    if (!ended && !grew)
        return failed(SR_ModelArchive::Failure::Timeout, program);
    // Measured after the end too: a small archive can unpack a lot within one slice.
    if (grew || overgrown())
        return failed(SR_ModelArchive::Failure::Unsafe,
                      QStringLiteral("unpacks to more than it declares (%1 bytes)").arg(maxGrowth));
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        SR_ModelArchive::Result result =
            failed(SR_ModelArchive::Failure::ToolFailed,
                   QStringLiteral("%1 (%2)").arg(message).arg(process.exitCode()).trimmed());
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        return result;
    }
    return {};
}

// unzip's exit code when it skipped every entry for want of the right password.
const int kUnzipBadPassword = 82;
// unzip's exit code when the disk is, or was, full during extraction.
const int kUnzipDiskFull = 50;

// The failure of an unzip run that ended with code: its own words are one of these.
void classifyUnzipFailure(SR_ModelArchive::Result &result, quint64 unpackedBytes)
{
    if (result.exitCode == kUnzipBadPassword) {
        result.failure = SR_ModelArchive::Failure::Encrypted;
    } else if (result.exitCode == kUnzipDiskFull) {
        result.failure = SR_ModelArchive::Failure::DiskFull;
        result.detail = QString::number(unpackedBytes);
    }
}

// Too little room where destDir lies for what an archive declares.
bool tooLittleRoom(const QString &destDir, quint64 unpackedBytes)
{
    const QStorageInfo disk(destDir);
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 &&
           quint64(disk.bytesAvailable()) < unpackedBytes;
}

bool existsOrLinks(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The paths under destDir that the entries named would make and that do not exist yet: each
// entry and the folders it lies in, deepest first.
QStringList pathsToMake(const QString &destDir, const QStringList &names)
{
    QStringList paths;
    for (QString name : names) {
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString relative = QDir::cleanPath(name);
        while (!relative.isEmpty() && relative != QLatin1String(".")) {
            const QString path = destDir + QLatin1Char('/') + relative;
            if (paths.contains(path) || existsOrLinks(path))
                break; // so do the folders above it
            paths.append(path);
            relative = relative.section(QLatin1Char('/'), 0, -2);
        }
    }
    std::sort(paths.begin(), paths.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return paths;
}

// Removes what a failed unpacking made of paths: files, then the folders left empty.
void removeMade(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isSymLink() || info.isFile())
            QFile::remove(path);
        else if (info.isDir())
            QDir().rmdir(path);
    }
}

bool isModelFile(const QFileInfo &info)
{
    const QString suffix = info.suffix();
    return (suffix == QLatin1String("bin") || suffix == QLatin1String("param")) && info.isFile() &&
           !info.isSymLink();
}

} // namespace

SR_ModelArchive::Command SR_ModelArchive::platformCommand(const QString &productType,
                                                          const QString &kernelType,
                                                          const QString &zipPath,
                                                          const QString &destDir)
{
    if (productType.contains(QLatin1String("windows"), Qt::CaseInsensitive))
        return {QStringLiteral("powershell"),
                {"-Command", "Expand-Archive", "-Path", zipPath, "-DestinationPath", destDir}};
    // An empty password: an encrypted entry fails at once instead of asking for one.
    if (productType.contains(QLatin1String("mac"), Qt::CaseInsensitive) &&
        kernelType.contains(QLatin1String("darwin"), Qt::CaseInsensitive))
        return {QStringLiteral("unzip"), {"-P", "", "-d", destDir, zipPath}};
    return {};
}

SR_ModelArchive::Result SR_ModelArchive::unpack(const Command &command, const QString &zipPath,
                                                const QString &destDir, int timeoutMs)
{
    if (command.program.isEmpty())
        return extractModels(zipPath, destDir, timeoutMs);
    if (command.program != QLatin1String("unzip"))
        return runTool(command, timeoutMs); // Windows has no unzip to read the listing with
    if (!QFileInfo(zipPath).isFile())
        return failed(Failure::Missing, zipPath);
    Listing listing;
    Result result = checkArchive(zipPath, timeoutMs, &listing);
    if (!result.ok())
        return result;
    if (tooLittleRoom(destDir, listing.unpackedBytes))
        return failed(Failure::DiskFull, QString::number(listing.unpackedBytes));
    // unzip writes straight into destDir: a failed run leaves nothing of the archive there.
    const QStringList made = pathsToMake(destDir, listing.names);
    result = runTool(command, timeoutMs, destDir, qint64(listing.unpackedBytes));
    classifyUnzipFailure(result, listing.unpackedBytes);
    if (!result.ok())
        removeMade(made);
    return result;
}

SR_ModelArchive::Result SR_ModelArchive::runTool(const Command &command, int timeoutMs,
                                                 const QString &watched, qint64 maxGrowth)
{
    return run(command.program, command.arguments, timeoutMs, nullptr, watched, maxGrowth);
}

bool SR_ModelArchive::isUnsafeName(const QString &name)
{
    if (name.isEmpty())
        return false;
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return true;
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

SR_ModelArchive::Result SR_ModelArchive::readListing(const QString &zipPath, int timeoutMs,
                                                     Listing *listing)
{
    QByteArray out;
    Result result = run(QStringLiteral("unzip"), {"-Z1", zipPath}, timeoutMs, &out);
    if (!result.ok())
        return result;
    listing->names = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // One line per entry, as "-rw-r--r--  3.0 unx     1234 bx defN 24-Dec-14 22:17 name":
    // the mode as ls shows it ("l" for a link), the size it declares, and its type, upper case
    // when the entry is encrypted. Two header lines and a total line do not match.
    result = run(QStringLiteral("unzip"), {"-Z", "-s", zipPath}, timeoutMs, &out);
    if (!result.ok())
        return result;
    static const QRegularExpression entry(
        QStringLiteral("^(\\S+)\\s+\\d+\\.\\d+\\s+\\S+\\s+(\\d+)\\s+(\\S)\\S*\\s"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression link(QStringLiteral("^l[-rwxsStT]{9}$"));
    int lines = 0;
    auto it = entry.globalMatch(QString::fromUtf8(out));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        ++lines;
        bool ok = false;
        const quint64 size = match.captured(2).toULongLong(&ok);
        listing->unpackedBytes = ok && size <= ~quint64(0) - listing->unpackedBytes
                                     ? listing->unpackedBytes + size
                                     : ~quint64(0);
        listing->hasLink = listing->hasLink || link.match(match.captured(1)).hasMatch();
        listing->encrypted = listing->encrypted || match.captured(3).at(0).isUpper();
    }
    listing->entries = qMax(lines, int(listing->names.size()));
    return {};
}

SR_ModelArchive::Result SR_ModelArchive::checkArchive(const QString &zipPath, int timeoutMs,
                                                      Listing *listing)
{
    Result result = readListing(zipPath, timeoutMs, listing);
    if (!result.ok())
        return result;
    if (listing->entries > kMaxEntries)
        return failed(Failure::TooManyEntries, QString::number(listing->entries));
    if (listing->unpackedBytes > quint64(kMaxUnpackedBytes))
        return failed(Failure::TooLarge, QString::number(listing->unpackedBytes));
    if (listing->encrypted)
        return failed(Failure::Encrypted, zipPath);
    for (const QString &name : std::as_const(listing->names)) {
        if (isUnsafeName(name))
            return failed(Failure::Unsafe, name);
    }
    if (listing->hasLink)
        return failed(Failure::Unsafe, QStringLiteral("symbolic link"));
    return {};
}

SR_ModelArchive::Result SR_ModelArchive::extractModels(const QString &zipPath,
                                                       const QString &destDir, int timeoutMs)
{
    const QFileInfo archive(zipPath);
    if (!archive.isFile())
        return failed(Failure::Missing, zipPath);

    Listing listing;
    Result result = checkArchive(zipPath, timeoutMs, &listing);
    if (!result.ok())
        return result;

    // Too little room for what the archive declares: refused before anything is written.
    if (tooLittleRoom(destDir, listing.unpackedBytes))
        return failed(Failure::DiskFull, QString::number(listing.unpackedBytes));

    // Inside the model folder, so that the moves below are renames on one file system.
    QTemporaryDir work(destDir + QStringLiteral("/.unpack-XXXXXX"));
    if (!work.isValid())
        return failed(Failure::MoveFailed, destDir + ": " + work.errorString());
    result = run(QStringLiteral("unzip"), {"-o", "-q", "-P", "", zipPath, "-d", work.path()},
                 timeoutMs, nullptr, work.path(), qint64(listing.unpackedBytes));
    classifyUnzipFailure(result, listing.unpackedBytes);
    if (!result.ok())
        return result;

    // The top level and one level of sub-folders; links are neither entered nor taken.
    QList<QFileInfo> candidates;
    const QDir::Filters filter =
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList top = QDir(work.path()).entryInfoList(filter, QDir::Name);
    for (const QFileInfo &entry : top) {
        if (entry.isSymLink())
            return failed(Failure::Unsafe, entry.fileName());
        if (entry.isDir()) {
            const QFileInfoList inner = QDir(entry.filePath()).entryInfoList(filter, QDir::Name);
            for (const QFileInfo &file : inner) {
                if (file.isSymLink())
                    return failed(Failure::Unsafe, entry.fileName() + "/" + file.fileName());
                if (isModelFile(file))
                    candidates.append(file);
            }
        } else if (isModelFile(entry)) {
            candidates.append(entry);
        }
    }
    if (candidates.isEmpty())
        return failed(Failure::NoModels, zipPath);

    for (const QFileInfo &file : candidates) {
        const QString target = destDir + QLatin1Char('/') + file.fileName();
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink())
            return failed(Failure::MoveFailed, target);
        // rename() replaces a link at the target itself, never what it points to.
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(file.filePath()).toStdString(),
                                QFile::encodeName(target).toStdString(), ec);
        if (ec)
            return failed(Failure::MoveFailed,
                          target + ": " + QString::fromStdString(ec.message()));
        ++result.modelFiles;
    }
    qDebug() << "解压" << zipPath << result.modelFiles;
    return result;
}
