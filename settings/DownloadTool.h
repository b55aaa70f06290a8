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
// finished.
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
    qint64 bytesWritten = 0;
    QString targetPath; // saveDir/<name> of the current download
    QString partPath;   // targetPath + ".part"
};
