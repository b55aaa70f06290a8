/*
 * Downloads one URL with a QNetworkAccessManager: startDownload checks the address, picks the file
 * name, opens <name>.part and calls startRequest, whose reply feeds httpReadyRead,
 * networkReplyProgress and httpFinished. writeAvailable appends each chunk to the .part file while
 * checking the answer and its length, and gives the reply up by aborting it with a reason in
 * refused. httpFinished closes the file, decides between refused, problemAtEnd and success, and
 * only then renames the .part file into place with DownloadListOBJ::moveFile. The aborted,
 * writeFailed, refused and bytesWritten fields are reset per request and shared by these steps.
 */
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
// Redirect hops Qt may follow before the request fails.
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
    // file is only set while a download is being written, so a .part file left at this point
    // belongs to an unfinished download.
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
    const QString scheme = newUrl.scheme().toLower();
    if (!newUrl.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug() << "地址无效" << urlText;
        emit sigDownloadFailed(QStringLiteral("Invalid address: %1").arg(urlText));
        return;
    }

    QString name = newUrl.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = fileName;

    if (saveDir.isEmpty())
        saveDir = QCoreApplication::applicationDirPath() + "/tmp";
    // If the folder cannot be made, opening the .part file below fails and that failure is
    // reported.
    if (!QFileInfo(saveDir).isDir())
        QDir().mkpath(saveDir);

    // A download still running is dropped together with its partial file.
    dropReply();
    file.reset();
    if (!partPath.isEmpty())
        QFile::remove(partPath);

    targetPath = saveDir + "/" + name;
    partPath = targetPath + ".part";
    // An older .part file of the same name is deleted before writing starts.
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
    // Set before abort, since the finished handler reads it: an aborted transfer only removes its
    // .part file and emits no signal.
    aborted = true;
    if (reply)
        reply->abort();
}

void DownloadTool::startRequest(const QUrl &requestedUrl)
{
    url = requestedUrl;
    aborted = false;
    writeFailed = false;
    // Per-request state is reset here, so a restarted download does not inherit the refusal or
    // byte count of the previous one.
    refused.clear();
    bytesWritten = 0;

    QNetworkRequest request(url);
    // Uncompressed, so the announced length can always be checked against the file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(transferTimeoutMs);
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
    if (!file || writeFailed || !refused.isEmpty())
        return;
    // While Qt follows a redirect, the body of the intermediate 3xx answer arrives through the
    // same reply and is thrown away.
    const int status = source->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        source->readAll(); // the body of a redirect that is being followed
        return;
    }
    const QByteArray data = source->readAll();
    if (data.isEmpty())
        return;
    // The answer's status and headers are judged once, on the first chunk that has data.
    if (bytesWritten == 0)
        refused = refusal(source);
    const QVariant length = source->header(QNetworkRequest::ContentLengthHeader);
    const qint64 total = bytesWritten + data.size();
    if (refused.isEmpty() && total > maxBytes)
        refused = QStringLiteral("Body longer than %1 bytes").arg(maxBytes);
    // Example: with Content-Length 1000 and 900 bytes written, a 200-byte chunk gives 1100, and
    // the reply is aborted before anything past the announced length is written.
    if (refused.isEmpty() && length.isValid() && total > length.toLongLong())
        refused = QStringLiteral("Body longer than announced (%1 bytes)").arg(length.toLongLong());
    if (!refused.isEmpty()) {
        source->abort();
        return;
    }
    if (file->write(data) != data.size()) {
        writeFailed = true;
        source->abort();
        return;
    }
    bytesWritten = total;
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
    // A reply given up inside its readyRead still reports progress afterwards.
    finished->disconnect(this);
    finished->deleteLater();

    bool fileOk = true;
    // Data still unread when finished arrives is written here; a cancelled transfer skips it.
    if (file && !aborted)
        writeAvailable(finished);
    if (file) {
        // Both the flush result and the error state after close are checked, so a failed last
        // write marks the file as bad.
        fileOk = file->flush();
        file->close();
        fileOk = fileOk && file->error() == QFileDevice::NoError;
        file.reset();
    }

    if (aborted) {
        QFile::remove(partPath);
        return;
    }

    // A reason recorded by writeAvailable takes precedence; otherwise the finished reply is
    // examined.
    const QString problem = refused.isEmpty() ? problemAtEnd(finished, fileOk) : refused;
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

QString DownloadTool::refusal(QNetworkReply *source) const
{
    const int status = source->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return QStringLiteral("HTTP status %1").arg(status);
    const QByteArray encoding = source->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return QStringLiteral("Compressed answer (%1)").arg(QString::fromLatin1(encoding));
    const QString type = source->header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
        return QStringLiteral("The server sent a web page, not the file");
    const QVariant length = source->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes)
        return QStringLiteral("File larger than %1 bytes").arg(maxBytes);
    // Without a length, only an HTTP/2 body has an end that the network layer checks. A body
    // ended by closing the connection ends the same way when the connection breaks, and Qt's
    // HTTP/1 client can end a chunked body cut between two chunks as if it were complete.
    if (!length.isValid() && !source->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool())
        return QStringLiteral("The server did not announce the length; the file may be cut");
    return {};
}

QString DownloadTool::problemAtEnd(QNetworkReply *source, bool fileOk) const
{
    // Checked first: a write failure also aborts the reply, which would otherwise show up as a
    // cancel.
    if (writeFailed || !fileOk)
        return QStringLiteral("Cannot write %1").arg(partPath);
    switch (source->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError: // not by us: the transfer time-out
    case QNetworkReply::TimeoutError:
        // Example: the default 30000 ms shows as No data for 30 s.
        return QStringLiteral("No data for %1 s").arg(transferTimeoutMs / 1000.0);
    default:
        return source->errorString();
    }
    // A redirect target on a reply with no error means the answer was a redirect that was not
    // followed.
    if (source->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return QStringLiteral("Redirect not followed");
    // The headers are checked again here for an answer whose body was empty, which writeAvailable
    // never judged.
    const QString refusedAnswer = refusal(source);
    if (!refusedAnswer.isEmpty())
        return refusedAnswer;
    if (bytesWritten == 0)
        return QStringLiteral("Empty answer");
    const QVariant length = source->header(QNetworkRequest::ContentLengthHeader);
    // A short body with an announced length, for example 700 of 1000 bytes, fails here.
    if (length.isValid() && length.toLongLong() != bytesWritten)
        return QStringLiteral("Incomplete body: %1 of %2 bytes")
            .arg(bytesWritten)
            .arg(length.toLongLong());
    return {};
}

void DownloadTool::fail(const QString &reason)
{
    qDebug() << "下载失败" << url.toString() << reason;
    // The .part file is removed for every failure, including a failed final rename.
    QFile::remove(partPath);
    emit sigDownloadFailed(reason);
}

void DownloadTool::dropReply()
{
    if (!reply)
        return;
    QNetworkReply *old = reply;
    reply = nullptr;
    // Disconnected before the abort, so the finished signal that abort raises never reaches
    // httpFinished for a reply that has been replaced.
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}
