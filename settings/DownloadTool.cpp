#include "DownloadTool.h"

#include "DownloadListOBJ.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr int kMaxRedirects = 10;
}

DownloadTool::DownloadTool(const QString &urlText, const QString &saveDir, QObject *parent)
    : QObject(parent)
    , urlText(urlText)
    , saveDir(saveDir)
{
}

DownloadTool::~DownloadTool()
{
    dropReply();
    if (file) {
        file.reset();
        QFile::remove(partPath);
    }
}

void DownloadTool::setSavePath(const QString &dir)
{
    saveDir = dir;
}

std::unique_ptr<QFile> DownloadTool::openFileForWrite(const QString &path)
{
    auto newFile = std::make_unique<QFile>(path);
    if (!newFile->open(QIODevice::WriteOnly)) {
        qDebug() << "文件打开失败" << path << newFile->errorString();
        return nullptr;
    }
    return newFile;
}

void DownloadTool::startDownload()
{
    const QUrl newUrl = QUrl::fromUserInput(urlText);
    if (!newUrl.isValid()) {
        qDebug() << "地址无效" << urlText;
        return;
    }

    QString name = newUrl.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = fileName;

    if (saveDir.isEmpty())
        saveDir = QCoreApplication::applicationDirPath() + "/tmp";
    if (!QFileInfo(saveDir).isDir())
        QDir().mkpath(saveDir);

    // A download still running is dropped together with its partial file.
    dropReply();
    file.reset();
    if (!partPath.isEmpty())
        QFile::remove(partPath);

    targetPath = saveDir + "/" + name;
    partPath = targetPath + ".part";
    QFile::remove(partPath);
    file = openFileForWrite(partPath);
    if (!file) {
        emit sigDownloadFailed(QStringLiteral("Cannot write %1").arg(partPath));
        return;
    }
    startRequest(newUrl);
}

void DownloadTool::cancelDownload()
{
    aborted = true;
    if (reply)
        reply->abort();
}

void DownloadTool::startRequest(const QUrl &requestedUrl)
{
    url = requestedUrl;
    aborted = false;
    writeFailed = false;
    bytesWritten = 0;

    QNetworkRequest request(url);
    // Redirects are followed by Qt: never from HTTPS to HTTP, and only a few hops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    reply = manager.get(request);
    connect(reply, &QNetworkReply::finished, this, &DownloadTool::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &DownloadTool::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadTool::networkReplyProgress);
}

void DownloadTool::httpReadyRead()
{
    if (reply)
        writeAvailable(reply);
}

void DownloadTool::writeAvailable(QNetworkReply *source)
{
    if (!file || writeFailed)
        return;
    const QByteArray data = source->readAll();
    if (data.isEmpty())
        return;
    if (file->write(data) != data.size()) {
        writeFailed = true;
        source->abort();
        return;
    }
    bytesWritten += data.size();
}

void DownloadTool::networkReplyProgress(long long bytesReceived, long long bytesTotal)
{
    // An unknown (-1) or empty expected size gives no share.
    const double ratio = bytesTotal > 0 ? double(bytesReceived) / double(bytesTotal) : 0.0;
    emit sigProgress(bytesReceived, bytesTotal, ratio);
}

void DownloadTool::httpFinished()
{
    QNetworkReply *finished = reply;
    if (!finished)
        return;
    reply = nullptr;
    finished->deleteLater();

    bool fileOk = true;
    if (file && !aborted)
        writeAvailable(finished);
    if (file) {
        fileOk = file->flush();
        file->close();
        fileOk = fileOk && file->error() == QFileDevice::NoError;
        file.reset();
    }

    if (aborted) {
        QFile::remove(partPath);
        return;
    }

    QString problem;
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = finished->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = finished->rawHeader("Content-Encoding").trimmed().toLower();
    if (writeFailed || !fileOk) {
        problem = QStringLiteral("Cannot write %1").arg(partPath);
    } else if (finished->error() != QNetworkReply::NoError) {
        problem = finished->errorString();
    } else if (status < 200 || status >= 300) {
        problem = QStringLiteral("HTTP status %1").arg(status);
    } else if (finished->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
        problem = QStringLiteral("Redirect not followed");
    } else if (length.isValid() && (encoding.isEmpty() || encoding == "identity") &&
               length.toLongLong() != bytesWritten) {
        problem = QStringLiteral("Incomplete body: %1 of %2 bytes")
                      .arg(bytesWritten)
                      .arg(length.toLongLong());
    }
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }

    // Complete: the finished name replaces an older file of that name only now.
    QString error;
    if (!DownloadListOBJ::moveFile(partPath, targetPath, &error)) {
        fail(error);
        return;
    }
    emit sigDownloadFinished();
}

void DownloadTool::fail(const QString &reason)
{
    qDebug() << "下载失败" << url.toString() << reason;
    QFile::remove(partPath);
    emit sigDownloadFailed(reason);
}

void DownloadTool::dropReply()
{
    if (!reply)
        return;
    QNetworkReply *old = reply;
    reply = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}
