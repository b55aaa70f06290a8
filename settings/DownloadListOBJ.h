#pragma once

#include <QObject>
#include <QString>

#include <memory>

class DownloadTool;
class QTemporaryDir;

// One downloadable model file: where it comes from, the folder it belongs in, whether it is
// there already, and the state of its download.
class DownloadListOBJ : public QObject
{
    Q_OBJECT

public:
    explicit DownloadListOBJ(QObject *parent = nullptr);
    ~DownloadListOBJ() override;

    void init_obj(const QString &name, const QString &info, const QString &url,
                  const QString &savePath);
    void isBenDiFile();
    void startDownload();
    void stopDownload();
    void set_savePath(const QString &path);

    // Moves a file to target, also across file systems. A copy is written beside the target
    // and renamed into place, so the target is either the whole file or untouched.
    static bool moveFile(const QString &source, const QString &target, QString *error);

    bool isDownloading = false;
    int progress = 0;
    QString name;
    QString info;
    bool isLocal = false;
    QString url;
    QString savePath;
    QString tmpPath;
    DownloadTool *tool = nullptr; // owned

signals:
    void updataSig();
    // The finished download could not be put into the save folder.
    void moveFailedSig(const QString &message);
    // The download ended without a file; the entry is ready to start again.
    void downloadFailedSig(const QString &reason);

private:
    void onProgress(long long bytesReceived, long long bytesTotal, double ratio);
    void onDownloadFinished();
    void onDownloadFailed(const QString &reason);

    // Private to this user; kept until the entry goes so nobody can swap the file inside.
    std::unique_ptr<QTemporaryDir> tmpDir;
};
