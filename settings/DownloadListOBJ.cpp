/*
 * Tracks one model file through its download: init_obj sets the entry up and builds a DownloadTool
 * that fetches into a private temporary folder, startDownload and stopDownload drive that tool,
 * and its signals come back to onProgress, onDownloadFinished and onDownloadFailed. A finished
 * file is moved from the temporary folder into savePath with moveFile, which renames when it can
 * and otherwise copies through a .part file. Each state change ends in updataSig, from which a row
 * repaints, and isLocal is recomputed from the save folder's contents.
 */
#include "DownloadListOBJ.h"

#include "DownloadTool.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <system_error>

DownloadListOBJ::DownloadListOBJ(QObject *parent)
    : QObject(parent)
{
}

DownloadListOBJ::~DownloadListOBJ()
{
    // The tool is created without a parent, so it is deleted here; its destructor drops any
    // running reply together with its .part file.
    delete tool;
}

void DownloadListOBJ::init_obj(const QString &name, const QString &info, const QString &url,
                               const QString &savePath)
{
    this->name = name;
    this->info = info;
    this->url = url;
    this->savePath = savePath;
    isLocal = false;
    isDownloading = false;
    progress = 0;
    isBenDiFile();

    // A second call replaces the tool; the old one takes its running download with it.
    delete tool;
    tool = nullptr;

    tmpDir = std::make_unique<QTemporaryDir>();
    // When no temporary folder can be made, the tool writes straight into savePath, and
    // onDownloadFinished then finds source and target equal and moves nothing.
    if (tmpDir->isValid()) {
        tmpPath = tmpDir->path();
        qDebug() << "ls dir:" << tmpPath;
    } else {
        tmpDir.reset();
        tmpPath = savePath;
    }

    tool = new DownloadTool(url, tmpPath);
    connect(tool, &DownloadTool::sigProgress, this, &DownloadListOBJ::onProgress);
    connect(tool, &DownloadTool::sigDownloadFinished, this, &DownloadListOBJ::onDownloadFinished);
    connect(tool, &DownloadTool::sigDownloadFailed, this, &DownloadListOBJ::onDownloadFailed);
}

void DownloadListOBJ::isBenDiFile()
{
    // The decoded last path segment of the url is compared, so a url ending in a%20b.onnx looks
    // for an entry named a b.onnx, matched case-sensitively.
    const QString fileName = QUrl::fromUserInput(url).fileName(QUrl::FullyDecoded);
    const QDir dir(savePath);
    if (fileName.isEmpty() || savePath.isEmpty() || !dir.exists())
        return;
    // Folders are listed too, so a folder with the file's name also counts as present.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                              QDir::DirsFirst | QDir::Name);
    // Only ever sets isLocal to true; init_obj and set_savePath reset it to false first so that
    // the answer is fresh.
    if (entries.contains(fileName, Qt::CaseSensitive))
        isLocal = true;
}

void DownloadListOBJ::startDownload()
{
    // Set first: the tool reports a failure to start at once, which ends the download again.
    if (!tool)
        return;
    isDownloading = true;
    progress = 0;
    emit updataSig();
    tool->startDownload();
}

void DownloadListOBJ::stopDownload()
{
    if (tool)
        tool->cancelDownload();
    isDownloading = false;
    progress = 0;
    emit updataSig();
}

void DownloadListOBJ::set_savePath(const QString &path)
{
    isLocal = false;
    savePath = path;
    qDebug() << "保存路径" << path;
    isBenDiFile();
    emit updataSig();
}

void DownloadListOBJ::onProgress(long long, long long, double ratio)
{
    isDownloading = true;
    // The ratio is truncated: 0.999 gives 99, and an unknown total gives 0 throughout.
    progress = int(ratio * 100);
    emit updataSig();
}

void DownloadListOBJ::onDownloadFailed(const QString &reason)
{
    isDownloading = false;
    progress = 0;
    emit updataSig();
    emit downloadFailedSig(reason);
}

void DownloadListOBJ::onDownloadFinished()
{
    isDownloading = false;
    // After set_savePath, savePath can differ from the tmpPath chosen in init_obj even without a
    // temporary folder, so the equality test is made each time.
    const QString source = tmpPath + "/" + name;
    const QString target = savePath + "/" + name;
    if (source != target) {
        QString error;
        if (!moveFile(source, target, &error)) {
            qDebug() << "移动失败" << source << target << error;
            // On a failed move the file stays in the temporary folder and progress drops to 0;
            // isBenDiFile below still reports whether the save folder holds it.
            progress = 0;
            emit moveFailedSig(error);
        }
    }
    isBenDiFile();
    emit updataSig();
}

bool DownloadListOBJ::moveFile(const QString &source, const QString &target, QString *error)
{
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir() && !targetInfo.isSymLink()) {
        *error = QStringLiteral("%1 is a folder").arg(target);
        return false;
    }

    // A rename replaces an older file (or link) at the target in one step, so the older file
    // stays until the new one is complete.
    const auto replace = [&target](const QString &from, std::error_code &ec) {
        // A rename across file systems fails with an error code, which leads to the copy below.
        std::filesystem::rename(QFile::encodeName(from).toStdString(),
                                QFile::encodeName(target).toStdString(), ec);
    };
    std::error_code ec;
    replace(source, ec);
    if (!ec)
        return true;

    // Another file system: copy beside the target with every write checked, then rename.
    const QString part = target + ".part";
    QFile in(source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(part, out.errorString());
        return false;
    }
    bool ok = true;
    while (ok && !in.atEnd()) {
        // Blocks of 1 MiB; an empty block before the end is a read error and stops the loop.
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    // The flush result and the error state after close are both checked, so data lost in the last
    // buffered write fails the copy.
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
    if (ok)
        replace(part, ec);
    if (!ok || ec) {
        const QString reason = ok ? QString::fromStdString(ec.message()) : out.errorString();
        *error = QStringLiteral("Cannot copy %1 to %2: %3").arg(source, target, reason);
        // The partial copy is removed and the source kept, so a failed copy leaves the target as
        // it was.
        QFile::remove(part);
        return false;
    }
    in.close();
    // The source is removed only once the copy has been renamed into place.
    QFile::remove(source);
    return true;
}
