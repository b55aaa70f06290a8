#pragma once

#include <QList>
#include <QPair>
#include <QString>

class DownloadListOBJ;
class QLabel;
class QObject;
class QSettings;
class QWidget;

// What the two models pages of the settings window do alike: their model folder, its dialog
// and their download entries.
class ModelPageSupport
{
public:
    // The files of dir (not its folders or hidden entries), by name: -1 (out untouched) when
    // dir does not exist or holds no entry at all, else 0 with their paths appended.
    static int listFiles(const QString &dir, QList<QString> *out);
    // The folder stored under key; when none is stored, <Movies>/MIRAVO/<subPath>, which is
    // made and stored. A stored folder is taken as it is.
    static QString storedModelFolder(QSettings &settings, const QString &key,
                                     const QString &subPath);
    // Shows folder in label, elided in the middle to the label's width whenever that changes,
    // with the whole path as tool tip; the label takes no width from the text, so a long path
    // never widens the window.
    static void showFolder(QLabel *label, const QString &folder);
    // A modal folder dialog titled title, opening at start; the chosen folder, or an empty
    // text when it was cancelled.
    static QString chooseFolder(QWidget *parent, const QString &title, const QString &start);
    // One entry per (file name, size text), fetched from the model repository into folder.
    static QList<DownloadListOBJ *> makeDownloadEntries(QObject *parent,
                                                        const QList<QPair<QString, QString>> &files,
                                                        const QString &folder);
};
