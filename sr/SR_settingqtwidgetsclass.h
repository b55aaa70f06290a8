#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QSysInfo>
#include <QWidget>

class DownloadListOBJ;

namespace Ui {
class SR_settingqtwidgetsclass;
}

// The super-resolution models page of the settings window: the model folder, the default model
// and its scale, a trial of the model, the default output types, and the model archive's
// download and unpacking.
class SR_settingqtwidgetsclass : public QWidget
{
    Q_OBJECT

public:
    explicit SR_settingqtwidgetsclass(QWidget *parent = nullptr);
    ~SR_settingqtwidgetsclass() override;

    // Model names in dir: base names of "<name>.bin" files that have a "<name>.param" file
    // beside them, top level only, in the order of the "bin" files. -1 (out untouched) when dir
    // does not exist or is empty, else 0 with out replaced by the names.
    static int getFileList(const QString &dir, QList<QString> *out);

    void set_model_selection_comboBox();
    void set_SR01_models_scaled();
    void directory_model_save();
    // The trial of the chosen model and its box; the window keeps painting during the trial,
    // and closing it ends the trial without a box.
    void verifyModel();
    void init_Video_image_OutType();
    // Unpacks the archive into destDir, the window painting meanwhile; false with the reason
    // when nothing usable came out, with no reason when the wait was interrupted (the window
    // closed, or the application quit).
    bool unzip_process(const QString &zipPath, const QString &destDir, QString *error = nullptr);
    void set_model_save_path();
    // The one line shown when the disk is full: what the archive needs (when known) and what is
    // left where destDir lies.
    static QString diskFullText(const QString &destDir, qint64 neededBytes);

    // Takes path as the model folder (a folder not named "models" gets a "models" sub-folder),
    // stores it, re-points the download entry and refills the model list.
    void useModelFolder(QString path);

    QString modelFolder() const { return model_save_path; }
    QList<DownloadListOBJ *> downloadEntries() const { return download_list; }

    // The time the unpacking tool may take, in milliseconds.
    int unpackTimeoutMs = 300000;
    // The system whose unpacking tool runs (SR_ModelArchive::platformCommand).
    QString productType = QSysInfo::productType();
    QString kernelType = QSysInfo::kernelType();
    // The time the model's trial may take; 0 keeps the upscaling engine's own limit.
    int verifyTimeoutMs = 0;

private:
    void onArchiveDownloaded(DownloadListOBJ *entry);
    // False when the unpacking was interrupted (the window closed, the application is ending).
    bool unpackDownload(DownloadListOBJ *entry);

    QString model_save_path;
    QSettings settings;
    QString key_model_save_path;
    QString sr01_selection_model_name;
    QString key_sr01_selection_model_name;
    QString Image_OutType;
    QString key_Image_OutType;
    QString Video_OutType;
    QString key_Video_OutType;
    QList<DownloadListOBJ *> download_list;
    Ui::SR_settingqtwidgetsclass *ui;
    bool m_unpacking = false;
    DownloadListOBJ *m_unpackAgain = nullptr; // finished while an unpacking ran
};
