/*
 * Keeps a non-owned list of entries from addData and, in reloadData, rebuilds every row: each
 * entry gets a DownloadCustomItem widget, given its index, inside a list item sized to that
 * widget.
 */
#include "DownloadListWidgetsClass.h"

#include "DownloadCustomItem.h"
#include "DownloadListOBJ.h"

#include <QMutexLocker>

DownloadListWidgetsClass::DownloadListWidgetsClass(QWidget *parent)
    : QListWidget(parent)
{
}

void DownloadListWidgetsClass::addData(const QList<DownloadListOBJ *> &objects)
{
    list = objects;
}

void DownloadListWidgetsClass::reloadData()
{
    QMutexLocker locker(&mutex);
    clear();
    for (int i = 0; i < list.size(); ++i) {
        auto *row = new DownloadCustomItem(list.at(i), i);
        auto *item = new QListWidgetItem;
        item->setSizeHint(row->size());
        addItem(item);
        setItemWidget(item, row);
    }
    update();
}
