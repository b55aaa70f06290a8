#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

class AVS_MDXNet_ONNX_Strategy;
class DownloadListOBJ;
class QAbstractButton;
class QComboBox;

namespace Ui {
class AVS_SettingQtWidgetsClass;
}

// The audio models page of the settings window: the model folder, the Instrumental and Vocals
// model files, their load into the separation engine and their test, the two standard
// downloads, and the defaults of new separation tasks (stems, output format).
class AVS_SettingQtWidgetsClass : public QWidget
{
    Q_OBJECT

public:
    explicit AVS_SettingQtWidgetsClass(QWidget *parent = nullptr);
    ~AVS_SettingQtWidgetsClass() override;

    void directory_model_save();
    void set_model_selection_comboBox();
    void set_model_Vocals_selection_comboBox();
    // Files of dir (hidden entries and folders left out), folders first by name: -1 (out
    // untouched) when dir does not exist or is empty, else 0 with the paths appended.
    static int getFileList(const QString &dir, QList<QString> *out);
    void loadModel();
    void verifyModel();
    void set_default_Models_Type_list();
    void init_OutType_suffix();
    void set_model_save_path();

    // Takes path as the model folder: stores it, re-points the downloads, refills both lists.
    void useModelFolder(const QString &path);

    QString modelFolder() const { return model_save_path; }
    QList<DownloadListOBJ *> downloadEntries() const { return download_list; }

    AVS_MDXNet_ONNX_Strategy *avs_strategy = nullptr; // the audio page's engine; not owned

private:
    void fillModelList(QComboBox *combo, const QString &standardName, QString &field,
                       const QString &key);
    void on_show_model_path_pushButton_clicked();
    void on_model_up_pushButton_clicked();
    void on_to_web_d_pushButton_clicked();
    void on_suffix_buttonGroup_buttonClicked(QAbstractButton *button);

    QString model_save_path;
    QSettings settings;
    QString key_model_save_path;
    QString Instrumental_selection_name;
    QString key_Instrumental_selection_name;
    QString Vocals_selection_name;
    QString key_Vocals_selection_name;
    QString Bass_selection_name;
    QString key_Bass_selection_name;
    QString Drums_selection_name;
    QString key_Drums_selection_name;
    QString Other_selection_name;
    QString key_Other_selection_name;
    QString OutType_list;
    QString key_OutType_list;
    QString OutType_suffix;
    QList<DownloadListOBJ *> download_list;
    Ui::AVS_SettingQtWidgetsClass *ui;
};
