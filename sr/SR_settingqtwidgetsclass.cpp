/*
 * Settings page for the upscaling models. It keeps the model folder, the chosen model and the
 * default image and video output types in QSettings. The model list comes from getFileList, which
 * counts a model only when both its .param and its .bin are present. The page also offers the
 * model archive for download: when a download finishes, a queued handler unpacks it into the model
 * folder one archive at a time, reports failures through SR_ModelArchive's failure kinds, and
 * refreshes the list. Model verification and unpacking both let events run, so each checks with a
 * QPointer whether the page still exists.
 */
#include "SR_settingqtwidgetsclass.h"
#include "ui_SR_settingqtwidgetsclass.h"

#include "ChildWait.h"
#include "DownloadListOBJ.h"
#include "DownloadTool.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "ModelPageSupport.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_ModelArchive.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace {
// The single archive offered for download; its saved file name is what unpackDownload looks for.
const char *const kArchiveName = "realesrmodels.zip";
}

SR_settingqtwidgetsclass::SR_settingqtwidgetsclass(QWidget *parent)
    : QWidget(parent)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
    , key_model_save_path(QSettings_KEY_SR_model_save_path)
    , key_sr01_selection_model_name(QSettings_KEY_SR01_selection_model_name)
    , key_Image_OutType(QSettings_KEY_SR_Image_OutType)
    , key_Video_OutType(QSettings_KEY_SR_Video_OutType)
    , ui(new Ui::SR_settingqtwidgetsclass)
{
    ui->setupUi(this);

    // The folder comes from the settings, with "/SRModel/models" passed as the fallback.
    model_save_path =
        ModelPageSupport::storedModelFolder(settings, key_model_save_path, "/SRModel/models");
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);

    connect(ui->model_save_path_pushButton, &QPushButton::clicked, this,
            &SR_settingqtwidgetsclass::directory_model_save);
    connect(ui->show_model_path_pushButton, &QPushButton::clicked, this,
            [this] { FileRevealer::openFolder(model_save_path); });

    // Filled before its change handler is connected, so the first fill does not go through that
    // handler.
    set_model_selection_comboBox();

    connect(ui->model_up_pushButton, &QPushButton::clicked, this,
            &SR_settingqtwidgetsclass::set_model_selection_comboBox);
    connect(ui->model_Instrumental_selection_comboBox, &QComboBox::currentTextChanged, this,
            [this] {
                // Combo data holds the model's base name; this stores it on every change,
                // including each item added while the list is refilled.
                sr01_selection_model_name =
                    ui->model_Instrumental_selection_comboBox->currentData().toString();
                settings.setValue(key_sr01_selection_model_name, sr01_selection_model_name);
                set_SR01_models_scaled();
            });
    connect(ui->verify_pushButton, &QPushButton::clicked, this,
            &SR_settingqtwidgetsclass::verifyModel);

    download_list =
        ModelPageSupport::makeDownloadEntries(this, {{kArchiveName, "(42.8MB)"}}, model_save_path);
    for (DownloadListOBJ *entry : std::as_const(download_list)) {
        // After init_obj, and queued: the entry's own move into its folder has run, and the
        // unpacking's wait and its box stay out of the network reply's handler.
        connect(
            entry->tool, &DownloadTool::sigDownloadFinished, this,
            [this, entry] { onArchiveDownloaded(entry); }, Qt::QueuedConnection);
    }
    ui->DownloadlistWidget->addData(download_list);
    ui->DownloadlistWidget->reloadData();

    connect(ui->to_web_d_pushButton, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(TO_URL_SR_Download_Help01)));
    });
    init_Video_image_OutType();
    connect(ui->model_path_help_pushButton, &QPushButton::clicked, this, [this] {
        QMessageBox::warning(this, tr("提醒"), ui->model_path_help_pushButton->toolTip(),
                             QMessageBox::Yes);
    });
}

SR_settingqtwidgetsclass::~SR_settingqtwidgetsclass()
{
    // The page owns the download entries and deletes them.
    for (DownloadListOBJ *entry : std::as_const(download_list))
        delete entry;
    download_list.clear();
    delete ui;
}

namespace {
// The text after the last dot of a path's file name, as QFileInfo::suffix gives it.
QStringView suffixOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // With no dot the suffix is empty, so "x4" counts as neither a param nor a bin file.
    return dot < 0 ? QStringView() : fileName.mid(dot + 1);
}
// The file name before its first dot, as QFileInfo::baseName gives it.
QStringView baseNameOf(QStringView fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // Everything after the first dot is cut: "realesr.x4.bin" gives "realesr".
    return dot < 0 ? fileName : fileName.left(dot);
}
} // namespace

int SR_settingqtwidgetsclass::getFileList(const QString &dir, QList<QString> *out)
{
    QList<QString> paths;
    // Returns -1 when listing fails and leaves *out untouched.
    if (ModelPageSupport::listFiles(dir, &paths) != 0)
        return -1;

    // One pass for the "param" files, one for the "bin" files: a folder of thousands of files
    // stays quick to list.
    QList<QStringView> fileNames;
    fileNames.reserve(paths.size());
    // The views point into paths, which stays alive until the function returns.
    QSet<QStringView> paramBases;
    for (const QString &path : std::as_const(paths)) {
        const QStringView fileName = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        fileNames.append(fileName);
        if (suffixOf(fileName) == QLatin1String("param"))
            paramBases.insert(baseNameOf(fileName));
    }
    QList<QString> names;
    for (const QStringView fileName : std::as_const(fileNames)) {
        // Only bins with a matching param count: "x4.param", "x4.bin" and "x2.bin" give just "x4".
        // The order follows the bin files as listed.
        if (suffixOf(fileName) == QLatin1String("bin") && paramBases.contains(baseNameOf(fileName)))
            names.append(baseNameOf(fileName).toString());
    }
    *out = names;
    return 0;
}

void SR_settingqtwidgetsclass::set_model_selection_comboBox()
{
    // Read before clearing because every item added fires the change handler, which stores the
    // first name added.
    const QString saved = settings.value(key_sr01_selection_model_name).toString();
    sr01_selection_model_name = saved;

    QList<QString> names;
    getFileList(model_save_path, &names);

    QComboBox *combo = ui->model_Instrumental_selection_comboBox;
    combo->clear();
    int selected = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == saved)
            selected = i;
        combo->addItem(QFileInfo(names[i]).fileName(), names[i]);
    }
    // With no models, index 0 selects nothing, and the stored name becomes empty.
    combo->setCurrentIndex(selected >= 0 ? selected : 0);
    set_SR01_models_scaled();

    // The current entry is written back, so a saved name that is missing from the folder is
    // replaced by the first listed model.
    sr01_selection_model_name = combo->currentData().toString();
    settings.setValue(key_sr01_selection_model_name, sr01_selection_model_name);
}

void SR_settingqtwidgetsclass::set_SR01_models_scaled()
{
    QString text = tr("未知");
    const auto found = SR_Models_scale_map.find(
        ui->model_Instrumental_selection_comboBox->currentText().toStdString());
    if (found != SR_Models_scale_map.end()) {
        text = QStringLiteral("[");
        for (int factor : found->second)
            text += QStringLiteral(" x") + QString::number(factor);
        text += QStringLiteral("]");
    }
    ui->scaled_label->setText(text);
}

void SR_settingqtwidgetsclass::directory_model_save()
{
    const QString path = ModelPageSupport::chooseFolder(this, tr("选择保存目录"), model_save_path);
    if (!path.isEmpty())
        useModelFolder(path);
}

void SR_settingqtwidgetsclass::useModelFolder(QString path)
{
    // A folder not named "models" gets a "models" subfolder, which is used instead: "/data/sr"
    // becomes "/data/sr/models", while "/data/models" is kept as it is.
    if (QDir(path).dirName() != QLatin1String("models")) {
        QDir(path).mkdir(QStringLiteral("models"));
        path = path + "/" + "models";
    }
    model_save_path = path;
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);
    settings.setValue(key_model_save_path, model_save_path);
    // Downloads land where the list looks.
    for (DownloadListOBJ *entry : std::as_const(download_list))
        entry->set_savePath(model_save_path);
    // Refilling the list also re-selects and stores the model from the new folder.
    set_model_selection_comboBox();
}

void SR_settingqtwidgetsclass::verifyModel()
{
    // Copies: the window keeps painting during the trial, so events run before it ends.
    const QString name = sr01_selection_model_name;
    const QString folder = model_save_path;
    SR_ESRGAN_ncnn_Strategy strategy(nullptr);
    // The strategy keeps its own timeout unless this page's value is positive.
    if (verifyTimeoutMs > 0)
        strategy.verifyTimeoutMs = verifyTimeoutMs;
    QString why;
    bool interrupted = false;
    const QPointer<SR_settingqtwidgetsclass> alive(this);
    // Closing the window ends the trial at once, without a box.
    const ChildWait::WindowScope closing(this);
    // Blocks while the trial runs, but events still get through; closing the page ends the trial
    // through the WindowScope.
    const bool usable = strategy.verifyModel(folder, name, &why, &interrupted);
    // Nothing is shown if the page was deleted meanwhile or the trial reports an interruption.
    if (!alive || interrupted)
        return; // the page is gone, or the application is ending
    if (usable) {
        QMessageBox box(this);
        box.setText(tr("可加载模型") + "\n" + name);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    } else {
        QMessageBox::warning(this, tr("不可加载模型"),
                             tr("不可加载模型") + "\n" + name + "\n" + why, QMessageBox::Yes);
    }
}

void SR_settingqtwidgetsclass::init_Video_image_OutType()
{
    Video_OutType = settings.value(key_Video_OutType).toString();
    if (Video_OutType == QLatin1String("mov"))
        ui->video_radioButton_mov->setChecked(true);
    else if (Video_OutType == QLatin1String("mp4"))
        ui->video_radioButton_mp4->setChecked(true);
    else
        ui->video_radioButton_default->setChecked(true);
    // The default radio is stored as "default"; any stored value other than mov or mp4 also checks
    // it.
    connect(ui->out_video_buttonGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *button) {
                if (button == ui->video_radioButton_mov)
                    Video_OutType = QStringLiteral("mov");
                else if (button == ui->video_radioButton_mp4)
                    Video_OutType = QStringLiteral("mp4");
                else
                    Video_OutType = QStringLiteral("default");
                settings.setValue(key_Video_OutType, Video_OutType);
            });

    Image_OutType = settings.value(key_Image_OutType).toString();
    // Any stored value other than "jpg", including none, checks png.
    if (Image_OutType == QLatin1String("jpg"))
        ui->image_radioButton_jpg->setChecked(true);
    else
        ui->image_radioButton_png->setChecked(true);
    connect(ui->out_image_buttonGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *button) {
                Image_OutType = button == ui->image_radioButton_jpg ? QStringLiteral("jpg")
                                                                    : QStringLiteral("png");
                settings.setValue(key_Image_OutType, Image_OutType);
            });
}

bool SR_settingqtwidgetsclass::unzip_process(const QString &zipPath, const QString &destDir,
                                             QString *error)
{
    // The command depends on the platform (productType, kernelType); unpack then runs it with
    // unpackTimeoutMs.
    const SR_ModelArchive::Command command =
        SR_ModelArchive::platformCommand(productType, kernelType, zipPath, destDir);
    const SR_ModelArchive::Result result =
        SR_ModelArchive::unpack(command, zipPath, destDir, unpackTimeoutMs);
    if (result.ok())
        return true;
    // An interruption returns false with an empty error, and unpackDownload reads that pairing as
    // its signal to stop.
    if (result.failure == SR_ModelArchive::Failure::Interrupted) {
        qDebug() << "解压中断" << zipPath; // the application is ending: nothing to tell
        if (error)
            error->clear();
        return false;
    }

    QString text;
    QString detail = result.detail;
    switch (result.failure) {
    case SR_ModelArchive::Failure::Missing:
        text = tr("模型压缩包不存在:");
        break;
    case SR_ModelArchive::Failure::Unsafe:
        text = tr("压缩包含有不安全的条目,已拒绝解压:");
        break;
    case SR_ModelArchive::Failure::Encrypted:
        text = tr("压缩包有密码保护,无法解压:");
        break;
    case SR_ModelArchive::Failure::TooManyEntries:
        // Here detail holds the entry count, which goes into the message, so the zip path becomes
        // the detail line.
        text = tr("压缩包有%1个条目,超过%2个的上限,已拒绝解压:")
                   .arg(result.detail)
                   .arg(SR_ModelArchive::kMaxEntries);
        detail = zipPath;
        break;
    case SR_ModelArchive::Failure::TooLarge:
        text = tr("压缩包解压后共%1字节,超过%2 GiB的上限,已拒绝解压:")
                   .arg(result.detail)
                   .arg(SR_ModelArchive::kMaxUnpackedBytes >> 30);
        detail = zipPath;
        break;
    case SR_ModelArchive::Failure::Timeout:
        text = tr("解压超时:");
        break;
    case SR_ModelArchive::Failure::DiskFull:
        // detail carries the bytes needed; text that does not parse becomes 0, which gives the
        // message without sizes.
        if (error)
            *error = diskFullText(destDir, result.detail.toLongLong());
        qDebug() << "磁盘已满" << zipPath << result.detail;
        return false;
    case SR_ModelArchive::Failure::NoModels:
        text = tr("压缩包中没有模型文件(.bin/.param):");
        break;
    case SR_ModelArchive::Failure::MoveFailed:
        text = tr("无法把模型文件放入模型文件夹:");
        break;
    case SR_ModelArchive::Failure::ToolFailed:
    // Interrupted was already handled above; these cases share the generic message.
    case SR_ModelArchive::Failure::Interrupted:
    case SR_ModelArchive::Failure::None:
        text = tr("解压失败:");
        break;
    }
    qDebug() << "解压失败" << zipPath << result.detail;
    if (error)
        *error = text + "\n" + detail;
    return false;
}

QString SR_settingqtwidgetsclass::diskFullText(const QString &destDir, qint64 neededBytes)
{
    if (neededBytes <= 0)
        return tr("磁盘已满,无法解压模型压缩包");
    const QLocale locale;
    // bytesAvailable gives -1 when the free space cannot be determined, so it is clamped to 0
    // before it is shown.
    const qint64 free = QStorageInfo(destDir).bytesAvailable();
    // Sizes use base 1024 with one decimal, so 1610612736 bytes reads as 1.5 GB.
    return tr("磁盘已满:解压模型压缩包需要 %1,剩余 %2")
        .arg(locale.formattedDataSize(neededBytes, 1, QLocale::DataSizeTraditionalFormat),
             locale.formattedDataSize(std::max<qint64>(free, 0), 1,
                                      QLocale::DataSizeTraditionalFormat));
}

void SR_settingqtwidgetsclass::onArchiveDownloaded(DownloadListOBJ *entry)
{
    // The unpacking lets events through: a download that ends meanwhile is unpacked after it,
    // not into the same folder at the same time.
    if (m_unpacking) {
        // Only one pending entry is held; a later one replaces it.
        m_unpackAgain = entry;
        return;
    }
    const QPointer<SR_settingqtwidgetsclass> alive(this);
    m_unpacking = true;
    while (entry) {
        // unpackDownload returns false only when it was interrupted.
        const bool interrupted = !unpackDownload(entry);
        if (!alive)
            return;
        // Each loop picks up whatever download finished during the last unpacking.
        entry = std::exchange(m_unpackAgain, nullptr);
        if (interrupted)
            entry = nullptr; // the window closed or the application is ending
    }
    // Reached after an interruption too, which drops any pending entry.
    m_unpacking = false;
}

bool SR_settingqtwidgetsclass::unpackDownload(DownloadListOBJ *entry)
{
    // The file the entry saved, wherever the folder pointed when it finished.
    const QString zipPath = entry->savePath + "/" + entry->name;
    if (!QFileInfo(zipPath).isFile()) {
        qDebug() << "没有压缩包" << zipPath; // the entry's row has said why
        // A missing archive still refreshes the list and counts as done, not as interrupted.
        set_model_selection_comboBox();
        return true;
    }
    // Copied so that a folder change made during the unpacking does not redirect it.
    const QString folder = model_save_path;
    const QPointer<SR_settingqtwidgetsclass> alive(this);
    // Closing the window stops the unpacking at once, without a box.
    const ChildWait::WindowScope closing(this);
    try {
        QString error;
        const bool unpacked = unzip_process(zipPath, folder, &error);
        if (!alive)
            return true;
        set_model_selection_comboBox();
        // A failure with no text is an interruption: the caller stops its queue without showing a
        // box.
        if (!unpacked && error.isEmpty())
            return false;
        if (!unpacked)
            QMessageBox::warning(this, tr("解压失败"), error, QMessageBox::Ok);
    } catch (const std::exception &e) {
        // An exception is only logged and is treated as done.
        qDebug() << e.what();
    }
    return true;
}

// Shows and stores the current folder without creating a "models" subfolder or refreshing the
// list, unlike useModelFolder.
void SR_settingqtwidgetsclass::set_model_save_path()
{
    ModelPageSupport::showFolder(ui->model_save_path_label, model_save_path);
    settings.setValue(key_model_save_path, model_save_path);
}
