#pragma once

#include <QList>
#include <QListWidget>
#include <QMutex>

class DownloadListOBJ;

// The list of download entries, one DownloadCustomItem row per entry.
class DownloadListWidgetsClass : public QListWidget
{
    Q_OBJECT

public:
    explicit DownloadListWidgetsClass(QWidget *parent = nullptr);

    void addData(const QList<DownloadListOBJ *> &objects);
    void reloadData();

    QList<DownloadListOBJ *> list; // not owned

private:
    QMutex mutex;
};
