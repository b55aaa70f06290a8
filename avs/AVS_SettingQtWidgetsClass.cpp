/*
 * The constructor restores the page from QSettings: the model folder, both model lists, the
 * download entries, the stem check boxes and the output format. It then wires each control so that
 * every change is written straight back under the same keys. Both combo boxes are filled by
 * fillModelList from the files of model_save_path, with the full path kept as item data.
 * useModelFolder and the refresh button refill them. loadModel hands the two chosen paths to
 * avs_strategy, which is set from outside and must not be running. verifyModel only inspects the
 * files. The destructor deletes the download entries the page made.
 */
#include "AVS_SettingQtWidgetsClass.h"
#include "ui_AVS_SettingQtWidgetsClass.h"

#include "AVS_MDXNet_ONNX_Strategy.h"
#include "DownloadListOBJ.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "ModelPageSupport.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <iostream>

namespace {
// Standard file names: fillModelList falls back to them when no saved choice matches, and the
// download list offers them.
const char *const kInstrumentalFile = "instrumental.onnx";
const char *const kVocalsFile = "vocals.onnx";
} // namespace

AVS_SettingQtWidgetsClass::AVS_SettingQtWidgetsClass(QWidget *parent)
    : QWidget(parent)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
    , key_model_save_path(QSettings_KEY_AVS_model_save_path)
    , key_Instrumental_selection_name(QSettings_KEY_AVS_Instrumental_selection_name)
    , key_Vocals_selection_name(QSettings_KEY_AVS_Vocals_selection_name)
    , key_Bass_selection_name(QSettings_KEY_AVS_Bass_selection_name)
    , key_Drums_selection_name(QSettings_KEY_AVS_Drums_selection_name)
    , key_Other_selection_name(QSettings_KEY_AVS_Other_selection_name)
    , key_OutType_list(QSettings_KEY_AVS_OutType_list)
    , ui(new Ui::AVS_SettingQtWidgetsClass)
{
    // Must come before any use of ui in the rest of the constructor.
    ui->setupUi(this);

    model_save_path =
        ModelPageSupport::storedModelFolder(settings, key_model_save_path, "/AVSModel");
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);

    connect(ui->model_save_path_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::directory_model_save);
    connect(ui->show_model_path_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::on_show_model_path_pushButton_clicked);

    // Filled before the currentTextChanged handlers below are connected; fillModelList stores its
    // own result in the settings.
    set_model_selection_comboBox();
    set_model_Vocals_selection_comboBox();

    connect(ui->model_up_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::on_model_up_pushButton_clicked);
    // The handlers store currentData, the full path, not the shown text, which is only the file
    // name.
    connect(ui->model_Instrumental_selection_comboBox, &QComboBox::currentTextChanged, this,
            [this] {
                Instrumental_selection_name =
                    ui->model_Instrumental_selection_comboBox->currentData().toString();
                settings.setValue(key_Instrumental_selection_name, Instrumental_selection_name);
            });
    connect(ui->model_Vocals_selection_comboBox, &QComboBox::currentTextChanged, this, [this] {
        Vocals_selection_name = ui->model_Vocals_selection_comboBox->currentData().toString();
        settings.setValue(key_Vocals_selection_name, Vocals_selection_name);
    });
    connect(ui->model_load_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::loadModel);
    connect(ui->verify_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::verifyModel);

    // Pairs of file name and size text for the two standard files, saved into model_save_path; the
    // page owns the entries and the destructor deletes them.
    download_list = ModelPageSupport::makeDownloadEntries(
        this, {{kInstrumentalFile, "(66.8MB)"}, {kVocalsFile, "(29.7MB)"}}, model_save_path);
    ui->DownloadlistWidget->addData(download_list);
    ui->DownloadlistWidget->reloadData();

    // A missing or empty stored list leaves the check boxes as the form sets them. A non-empty one
    // clears both and checks only the stems it names, ignoring unknown names; for example,
    // ["Vocals"] leaves only Vocals checked.
    const QStringList stems = settings.value(key_OutType_list).toStringList();
    if (!stems.isEmpty()) {
        ui->Instrumental_checkBox->setChecked(false);
        ui->Vocals_checkBox->setChecked(false);
        for (const QString &stem : stems) {
            if (stem == QLatin1String("Instrumental"))
                ui->Instrumental_checkBox->setChecked(true);
            else if (stem == QLatin1String("Vocals"))
                ui->Vocals_checkBox->setChecked(true);
        }
    }
    // clicked is emitted only by the user, not by setChecked, so the restore above writes nothing
    // back.
    connect(ui->Instrumental_checkBox, &QCheckBox::clicked, this,
            &AVS_SettingQtWidgetsClass::set_default_Models_Type_list);
    connect(ui->Vocals_checkBox, &QCheckBox::clicked, this,
            &AVS_SettingQtWidgetsClass::set_default_Models_Type_list);

    connect(ui->to_web_d_pushButton, &QPushButton::clicked, this,
            &AVS_SettingQtWidgetsClass::on_to_web_d_pushButton_clicked);
    init_OutType_suffix();
}

AVS_SettingQtWidgetsClass::~AVS_SettingQtWidgetsClass()
{
    // The entries belong to the page; pointers handed out by downloadEntries are not valid after
    // this.
    for (DownloadListOBJ *entry : std::as_const(download_list))
        delete entry;
    download_list.clear();
    delete ui;
}

int AVS_SettingQtWidgetsClass::getFileList(const QString &dir, QList<QString> *out)
{
    return ModelPageSupport::listFiles(dir, out);
}

void AVS_SettingQtWidgetsClass::fillModelList(QComboBox *combo, const QString &standardName,
                                              QString &field, const QString &key)
{
    // The saved path is read before clear(), because once the handlers are connected, clearing and
    // refilling the box fires currentTextChanged and rewrites the key.
    const QString saved = settings.value(key).toString();
    field = saved;

    QList<QString> paths;
    // The result is not checked. A missing or empty folder leaves paths empty, so the box stays
    // empty, setCurrentIndex(0) selects nothing, and field and key both become empty.
    getFileList(model_save_path, &paths);

    combo->clear();
    int match = -1;
    int standard = -1;
    for (int i = 0; i < paths.size(); ++i) {
        const QString fileName = QFileInfo(paths[i]).fileName();
        combo->addItem(fileName, paths[i]);
        // Full paths are compared, so a choice saved from another folder never matches.
        if (paths[i] == saved)
            match = i;
        // Only the first file with the standard name is taken.
        if (standard < 0 && fileName == standardName)
            standard = i;
    }
    // Without a usable saved choice the list's own standard file comes before the first file,
    // so the two lists never both start on the same model.
    combo->setCurrentIndex(match >= 0 ? match : (standard >= 0 ? standard : 0));

    // The index actually shown is read back and stored, so a stale saved path is replaced. For
    // example, a folder with a.onnx and vocals.onnx and nothing saved gives Instrumental a.onnx
    // (index 0) and Vocals vocals.onnx (index 1).
    field = combo->currentData().toString();
    settings.setValue(key, field);
}

void AVS_SettingQtWidgetsClass::set_model_selection_comboBox()
{
    fillModelList(ui->model_Instrumental_selection_comboBox, QString::fromLatin1(kInstrumentalFile),
                  Instrumental_selection_name, key_Instrumental_selection_name);
}

void AVS_SettingQtWidgetsClass::set_model_Vocals_selection_comboBox()
{
    fillModelList(ui->model_Vocals_selection_comboBox, QString::fromLatin1(kVocalsFile),
                  Vocals_selection_name, key_Vocals_selection_name);
}

void AVS_SettingQtWidgetsClass::directory_model_save()
{
    const QString path = ModelPageSupport::chooseFolder(this, tr("选择保存目录"), model_save_path);
    // An empty path leaves the folder and both lists unchanged.
    if (!path.isEmpty())
        useModelFolder(path);
}

void AVS_SettingQtWidgetsClass::useModelFolder(const QString &path)
{
    model_save_path = path;
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);
    settings.setValue(key_model_save_path, model_save_path);
    // Downloads land where the lists look.
    for (DownloadListOBJ *entry : std::as_const(download_list))
        entry->set_savePath(model_save_path);
    // Choices saved from the old folder no longer match, so each list falls back to its standard
    // file or its first file.
    set_model_selection_comboBox();
    set_model_Vocals_selection_comboBox();
}

void AVS_SettingQtWidgetsClass::loadModel()
{
    if (!avs_strategy) {
        QMessageBox::warning(this, tr("加载失败"), tr("没有关联对象.\n无需加载加载..."),
                             QMessageBox::Ok);
        return;
    }
    // Loading into the engine is refused while a separation runs on it.
    if (avs_strategy->isRunning()) {
        QMessageBox::warning(this, tr("加载失败"), tr("正在分离,请在分离结束后再加载模型."),
                             QMessageBox::Ok);
        return;
    }

    // Both models are tried even when the first fails, so the message can report each failure.
    const auto instrumental =
        avs_strategy->loadModel(Instrumental, Instrumental_selection_name.toStdString());
    const auto vocals = avs_strategy->loadModel(Vocals, Vocals_selection_name.toStdString());
    if (instrumental.loaded && vocals.loaded) {
        QMessageBox box(this);
        box.setText(tr("加载成功") + "\n" + Instrumental_selection_name + "\n" +
                    Vocals_selection_name);
        box.exec();
        return;
    }

    QString text = tr("加载失败");
    // Appends only failed models: the path, or a placeholder when none is selected, then the
    // engine's reason.
    const auto describe = [&text, this](const QString &path,
                                        const AVS_MDXNet_ONNX_Strategy::ModelLoad &load) {
        if (load.loaded)
            return;
        text += "\n" + (path.isEmpty() ? tr("(没有选择模型)") : path);
        text += "\n" + QString::fromStdString(load.reason);
    };
    describe(Instrumental_selection_name, instrumental);
    describe(Vocals_selection_name, vocals);
    QMessageBox::warning(this, tr("加载失败"), text, QMessageBox::Ok);
}

void AVS_SettingQtWidgetsClass::verifyModel()
{
    QString loadable;
    // The static inspectModel needs no avs_strategy, so testing works without an engine. An empty
    // selection is inspected too.
    for (const QString &path : {Instrumental_selection_name, Vocals_selection_name}) {
        const auto check = AVS_MDXNet_ONNX_Strategy::inspectModel(path.toStdString());
        if (check.loaded) {
            loadable += path + "\n";
            continue;
        }
        std::cout << "错误" << check.reason << std::endl;
        QMessageBox::warning(this, tr("不可加载模型"),
                             tr("不可加载模型") + "\n" + QString::fromStdString(check.reason) +
                                 "\n" + path + "\n",
                             QMessageBox::Ok);
    }
    // Each failure gets its own warning; the summary box appears only when at least one model is
    // loadable.
    if (!loadable.isEmpty()) {
        QMessageBox box(this);
        box.setText(tr("可加载模型") + "\n" + loadable);
        box.exec();
    }
}

void AVS_SettingQtWidgetsClass::set_default_Models_Type_list()
{
    // Stored in fixed order, Instrumental then Vocals. With both unchecked an empty list is
    // stored, which the constructor treats as nothing stored, so the form's defaults return at the
    // next start.
    QStringList stems;
    if (ui->Instrumental_checkBox->isChecked())
        stems << QStringLiteral("Instrumental");
    if (ui->Vocals_checkBox->isChecked())
        stems << QStringLiteral("Vocals");
    settings.setValue(key_OutType_list, stems);
}

void AVS_SettingQtWidgetsClass::init_OutType_suffix()
{
    OutType_suffix = settings.value(QSettings_KEY_AVS_OutType_suffix).toString();
    // A missing or unknown stored suffix checks the default button.
    if (OutType_suffix == QLatin1String("mp3"))
        ui->mp3_radioButton->setChecked(true);
    else if (OutType_suffix == QLatin1String("wav"))
        ui->wav_radioButton->setChecked(true);
    else if (OutType_suffix == QLatin1String("mp4"))
        ui->mp4_radioButton->setChecked(true);
    else
        ui->default_radioButton->setChecked(true);
    // buttonClicked fires on user clicks only, so the setChecked above stores nothing.
    connect(
        ui->suffix_buttonGroup, &QButtonGroup::buttonClicked, ui->suffix_buttonGroup,
        [this](QAbstractButton *button) { on_suffix_buttonGroup_buttonClicked(button); },
        Qt::DirectConnection);
}

void AVS_SettingQtWidgetsClass::on_suffix_buttonGroup_buttonClicked(QAbstractButton *button)
{
    // Any button other than the three named ones stores "default".
    if (button == ui->mp3_radioButton)
        OutType_suffix = QStringLiteral("mp3");
    else if (button == ui->wav_radioButton)
        OutType_suffix = QStringLiteral("wav");
    else if (button == ui->mp4_radioButton)
        OutType_suffix = QStringLiteral("mp4");
    else
        OutType_suffix = QStringLiteral("default");
    settings.setValue(QSettings_KEY_AVS_OutType_suffix, OutType_suffix);
}

// Unlike useModelFolder, only shows and stores the current folder; the downloads and both lists
// are left as they are.
void AVS_SettingQtWidgetsClass::set_model_save_path()
{
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);
    settings.setValue(key_model_save_path, model_save_path);
}

void AVS_SettingQtWidgetsClass::on_show_model_path_pushButton_clicked()
{
    qDebug() << "显示存储位置" << model_save_path;
    FileRevealer::openFolder(model_save_path);
}

void AVS_SettingQtWidgetsClass::on_model_up_pushButton_clicked()
{
    // Rereads the folder, keeping each saved choice that is still present.
    set_model_selection_comboBox();
    set_model_Vocals_selection_comboBox();
}

void AVS_SettingQtWidgetsClass::on_to_web_d_pushButton_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(TO_URL_AVS_Download_Help)));
}
