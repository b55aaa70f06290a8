#pragma once

#include "ui_DownloadCustomItem.h"

#include <QWidget>

class DownloadListOBJ;

// One row of the download list: icon, name, size text, progress and the download/stop button.
class DownloadCustomItem : public QWidget
{
    Q_OBJECT

public:
    DownloadCustomItem(DownloadListOBJ *obj, int index);
    explicit DownloadCustomItem(QWidget *parent = nullptr);

    void upDataUi();

    Ui::DownloadCustomItemClass ui;
    DownloadListOBJ *obj = nullptr; // not owned

private:
    void onButtonClicked();
    void showMoveFailed(const QString &message);
    void showDownloadFailed(const QString &reason);
    void showFailure(const QString &text);
};
