#pragma once

#include <QCoreApplication>
#include <QFileDialog>
#include <QString>

class QPushButton;
class QWidget;

// The output folder of a tool page and the page's file dialogs.
class TaskOutputFolder
{
    Q_DECLARE_TR_FUNCTIONS(TaskOutputFolder)

public:
    TaskOutputFolder() = delete;

    // The stored folder when it can be written, else "/MIRAVO/export" under the Movies
    // location, made when missing (the default is not stored).
    static QString resolve(const QString &stored);
    // The folder as the page's label shows it: elided in the middle to 0.4 of the page's width.
    static void showIn(QPushButton *label, const QString &folder, int pageWidth);
    // An open dialog starting in the first Movies location (the home folder when there is none).
    static void prepareDialog(QFileDialog &dialog, QFileDialog::FileMode mode,
                              const QString &title);
    // Before a run: a folder removed since it was chosen is made again; false, after a warning
    // box, when the folder cannot be written.
    static bool ensureWritable(QWidget *parent, const QString &folder);
};
