#include "SR_ModelArchive.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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

// One run of a tool, standard input closed; the output is kept when out is given.
SR_ModelArchive::Result run(const QString &program, const QStringList &arguments, int timeoutMs,
                            QByteArray *out)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!out)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return failed(SR_ModelArchive::Failure::ToolFailed, program + ": " + process.errorString());
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return failed(SR_ModelArchive::Failure::Timeout, program);
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return failed(SR_ModelArchive::Failure::ToolFailed,
                      QStringLiteral("%1 (%2)").arg(message).arg(process.exitCode()).trimmed());
    }
    return {};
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
    if (productType.contains(QLatin1String("mac"), Qt::CaseInsensitive) &&
        kernelType.contains(QLatin1String("darwin"), Qt::CaseInsensitive))
        return {QStringLiteral("unzip"), {"-d", destDir, zipPath}};
    return {};
}

SR_ModelArchive::Result SR_ModelArchive::runTool(const Command &command, int timeoutMs)
{
    return run(command.program, command.arguments, timeoutMs, nullptr);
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

SR_ModelArchive::Result SR_ModelArchive::listEntries(const QString &zipPath, int timeoutMs,
                                                     QStringList *names, bool *hasLink)
{
    QByteArray out;
    Result result = run(QStringLiteral("unzip"), {"-Z1", zipPath}, timeoutMs, &out);
    if (!result.ok())
        return result;
    *names = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // The long listing starts each entry with its mode, as ls does: "l" marks a link.
    result = run(QStringLiteral("unzip"), {"-Z", "-s", zipPath}, timeoutMs, &out);
    if (!result.ok())
        return result;
    static const QRegularExpression link(QStringLiteral("^l[-rwxsStT]{9}\\s"),
                                         QRegularExpression::MultilineOption);
    *hasLink = link.match(QString::fromUtf8(out)).hasMatch();
    return {};
}

SR_ModelArchive::Result SR_ModelArchive::extractModels(const QString &zipPath,
                                                       const QString &destDir, int timeoutMs)
{
    const QFileInfo archive(zipPath);
    if (!archive.isFile())
        return failed(Failure::Missing, zipPath);

    QStringList names;
    bool hasLink = false;
    Result result = listEntries(zipPath, timeoutMs, &names, &hasLink);
    if (!result.ok())
        return result;
    for (const QString &name : names) {
        if (isUnsafeName(name))
            return failed(Failure::Unsafe, name);
    }
    if (hasLink)
        return failed(Failure::Unsafe, QStringLiteral("symbolic link"));

    // Inside the model folder, so that the moves below are renames on one file system.
    QTemporaryDir work(destDir + QStringLiteral("/.unpack-XXXXXX"));
    if (!work.isValid())
        return failed(Failure::MoveFailed, destDir + ": " + work.errorString());
    result =
        run(QStringLiteral("unzip"), {"-o", "-q", zipPath, "-d", work.path()}, timeoutMs, nullptr);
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
