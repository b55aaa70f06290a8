#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkReply;

// One HTTP GET of a file into a folder. The body goes to "<name>.part" and becomes "<name>" only
// when the transfer is complete, so a failed or stopped download never leaves a file that looks
// finished. Complete means: status 200, an uncompressed body that is not an HTML page, not
// empty, and as long as announced (or ended by a clean close when no length was announced).
class DownloadTool : public QObject
{
    Q_OBJECT

public:
    DownloadTool(const QString &urlText, const QString &saveDir, QObject *parent = nullptr);
    ~DownloadTool() override;

    void startDownload();
    void cancelDownload();
    void startRequest(const QUrl &requestedUrl);
    void setSavePath(const QString &dir);
    std::unique_ptr<QFile> openFileForWrite(const QString &path);

    // No data for this long fails the download.
    int transferTimeoutMs = 30000;
    // A longer body (or one without end) is cut off and fails.
    qint64 maxBytes = qint64(4) << 30;

signals:
    void sigProgress(long long bytesReceived, long long bytesTotal, double ratio);
    void sigDownloadFinished();
    // The transfer ended without a complete file; nothing was kept.
    void sigDownloadFailed(const QString &reason);

private slots:
    void httpFinished();
    void httpReadyRead();
    void networkReplyProgress(long long bytesReceived, long long bytesTotal);

private:
    void writeAvailable(QNetworkReply *source);
    QString refusal(QNetworkReply *source) const;
    QString problemAtEnd(QNetworkReply *source, bool fileOk) const;
    void fail(const QString &reason);
    void dropReply();

    QString urlText;
    QString saveDir;
    QString fileName = QStringLiteral("tmp");
    QUrl url;
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> file;
    bool aborted = false;
    bool writeFailed = false;
    QString refused; // why the answer was given up before its end
    qint64 bytesWritten = 0;
    QString targetPath; // saveDir/<name> of the current download
    QString partPath;   // targetPath + ".part"
};
