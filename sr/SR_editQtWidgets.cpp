/*
 * Editor window for one upscaling task. myInIt builds a graphics scene: for a picture task it
 * shows the source picture and, when the task has finished, the result to its right; it then opens
 * the shared transport and fills the model list and the output-format radios. Every control writes
 * its choice straight into the task under lockInputs. taskClosed clears mytask so that later
 * handlers do nothing. Pictures too large to show whole are read scaled down and then enlarged
 * again in the scene, so both pictures keep their real sizes side by side.
 */
#include "SR_editQtWidgets.h"

#include "AVS_Task_QTtool.h"
#include "FFMPEG_Strategy.h"
#include "Globals.h"
#include "MediaRangeControl.h"
#include "OutputFormat.h"
#include "PictureReader.h"
#include "SR_Task.h"
#include "SR_settingqtwidgetsclass.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QKeyEvent>
#include <QSettings>
#include <cmath>

#include <algorithm>

// 32 MB at 4 bytes a pixel, 64 MB for 16-bit pictures: well under the reader's limit.
qint64 SR_editQtWidgets::maxPicturePixels = qint64(4096) * 2048;

namespace {
// The picture at the path, upright and in its own colours, as the upscaler's result is. One too
// large for the GUI thread is read scaled down; the item is then drawn enlarged, so it takes the
// picture's own size in the scene. A picture the image loader does not read (an RLE TGA, PCX,
// ...) is decoded by ffmpeg; stored is its size.
void showPicture(QGraphicsPixmapItem *item, const QString &path, qint64 maxPixels,
                 const QSize &stored = {})
{
    // Only the header size is read here; it is invalid when Qt's image loader cannot read the
    // format.
    const QSize size = QImageReader(path).size();
    qreal scale = 1.0;
    QSize small;
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels) {
        // The shrink keeps the aspect ratio while bringing the area down to maxPixels: an
        // 8192x4096 picture against 4096*2048 gives a shrink of sqrt(0.25) = 0.5, so it is read at
        // 4096x2048 and drawn at scale 2.
        const double shrink = std::sqrt(double(maxPixels) / (double(size.width()) * size.height()));
        small = QSize(std::max(1, int(size.width() * shrink)),
                      std::max(1, int(size.height() * shrink)));
        scale = double(size.width()) / small.width();
    }
    QImage image = PictureReader::read(path, true, small);
    if (image.isNull() && stored.isValid() && !stored.isEmpty()) {
        // ffmpeg gets a square box of side sqrt(maxPixels), 2896 for the default limit, and the
        // scale is derived from the stored width so the item still spans the picture's real width.
        const int side = int(std::sqrt(double(maxPixels)));
        image = FFMPEG_Strategy().decodePicture(path, QSize(side, side),
                                                AVS_Task_QTtool::ffmpegTimeoutMs);
        if (!image.isNull())
            scale = double(stored.width()) / image.width();
    }
    // When nothing could be read, the item keeps its empty pixmap.
    if (image.isNull())
        return;
    item->setPixmap(QPixmap::fromImage(PictureReader::forScreen(image)));
    item->setTransformationMode(Qt::SmoothTransformation);
    // Smooth filtering applies to this enlargement and to the view's zoom.
    item->setScale(scale);
}
} // namespace

SR_editQtWidgets::SR_editQtWidgets(QWidget *parent)
    : TaskEditorWindow(parent)
{
    ui.setupUi(this);
    MediaRangeControl::keepKeysForEditor(this);
}

bool SR_editQtWidgets::set_mytask(SR_Task *task)
{
    // Always reports success.
    myInIt(task);
    return true;
}

void SR_editQtWidgets::myInIt(SR_Task *task)
{
    mytask = task;
    scene = new QGraphicsScene(this);
    const bool picture = task->mediaType == TaskMediaType::Image;
    if (picture) {
        sourceItem = scene->addPixmap(QPixmap());
        resultItem = scene->addPixmap(QPixmap());
        showPicture(sourceItem, QString::fromStdString(task->getUrl()), maxPicturePixels,
                    task->mediaSize);
        // The result is placed after the source's scene width, which already includes its scale,
        // plus a 10-unit gap.
        sourceItem->setPos(0, 0);
        const std::vector<std::string> outFiles = task->getOutFiles();
        if (task->getState() == TaskState::Finished && !outFiles.empty()) {
            showPicture(resultItem, QString::fromStdString(outFiles.front()), maxPicturePixels);
            resultItem->setPos(sourceItem->sceneBoundingRect().width() + 10, 0);
        }
    }
    // A picture is shown by the scene; the player would only draw it once more on top.
    openTransport(transportOf(ui), scene, task, &task->inTimeMs, &task->outTimeMs,
                  &task->durationMs, !picture);

    init_SR01_model_selection_name();
    init_Video_image_OutType();
    connect(ui.zoom_in_pushButton, &QPushButton::clicked, this, [this] { zoom(1.2); });
    connect(ui.zoom_out_pushButton, &QPushButton::clicked, this, [this] { zoom(0.8); });
    startPlayback(!picture);
}

void SR_editQtWidgets::init_SR01_model_selection_name()
{
    const QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    modelFolder = settings.value(QSettings_KEY_SR_model_save_path).toString();
    QList<QString> names;
    SR_settingqtwidgetsclass::getFileList(modelFolder, &names);

    QComboBox *box = ui.model_Instrumental_selection_comboBox;
    box->clear();
    int current = 0;
    for (int i = 0; i < names.size(); ++i) {
        box->addItem(QFileInfo(names[i]).fileName(), names[i]);
        // The combo box shows the file name and keeps the full name as data; a task model that is
        // not in the folder leaves the first entry selected.
        if (names[i] == mytask->modelName)
            current = i;
    }
    if (box->count() > 0)
        box->setCurrentIndex(current);
    set_SR01_models_scaled();

    // Connected after filling, so opening the editor never changes the task.
    connect(box, &QComboBox::currentTextChanged, this, [this, box] {
        if (!mytask)
            return;
        {
            // The lock covers only the two writes; the label refresh after it touches nothing but
            // the UI.
            const auto lock = mytask->lockInputs();
            mytask->modelName = box->currentData().toString();
            mytask->modelDir = modelFolder;
        }
        set_SR01_models_scaled();
    });
}

void SR_editQtWidgets::set_SR01_models_scaled()
{
    const QString name = ui.model_Instrumental_selection_comboBox->currentText();
    const auto entry = SR_Models_scale_map.find(name.toStdString());
    // Lookup is by the combo box's visible text; an empty or unlisted name shows the translated
    // placeholder.
    if (name.isEmpty() || entry == SR_Models_scale_map.end()) {
        ui.scaled_label->setText(tr("未知"));
        return;
    }
    QString text = QStringLiteral("[");
    // Factors {2, 4} give "[ x2 x4]".
    for (const int factor : entry->second)
        text += QStringLiteral(" x") + QString::number(factor);
    ui.scaled_label->setText(text + QStringLiteral("]"));
}

void SR_editQtWidgets::init_Video_image_OutType()
{
    const std::string suffix = mytask->outSuffix;
    if (mytask->mediaType == TaskMediaType::Image) {
        ui.video_out_type_widget->hide();
        ui.video_toole_widget2->hide();
        ui.video_toole_widget->hide();
        ui.image_out_type_widget->show();
        // Any suffix other than "jpg" checks png, although outSuffix is left unchanged until a
        // button is clicked.
        if (suffix == "jpg")
            ui.image_radioButton_jpg->setChecked(true);
        else
            ui.image_radioButton_png->setChecked(true);
        connect(
            ui.out_image_buttonGroup, &QButtonGroup::buttonClicked, ui.out_image_buttonGroup,
            [this](QAbstractButton *button) {
                if (!mytask)
                    return;
                const auto lock = mytask->lockInputs();
                // Runs in the click itself (direct connection), so the task already holds the new
                // suffix when the click returns.
                mytask->outSuffix = button == ui.image_radioButton_jpg ? "jpg" : "png";
            },
            Qt::DirectConnection);
    } else if (mytask->mediaType == TaskMediaType::Video) {
        ui.video_out_type_widget->show();
        ui.image_out_type_widget->hide();
        // A suffix other than mov or mp4 checks the default radio, which stands for following the
        // input's format.
        if (suffix == "mov")
            ui.video_radioButton_mov->setChecked(true);
        else if (suffix == "mp4")
            ui.video_radioButton_mp4->setChecked(true);
        else
            ui.video_radioButton_default->setChecked(true);
        connect(
            ui.out_video_buttonGroup, &QButtonGroup::buttonClicked, ui.out_video_buttonGroup,
            [this](QAbstractButton *button) {
                if (!mytask)
                    return;
                std::string chosen;
                if (button == ui.video_radioButton_mov) {
                    chosen = "mov";
                } else if (button == ui.video_radioButton_mp4) {
                    chosen = "mp4";
                } else {
                    // The default choice stores the suffix OutputFormat::followInput derives from
                    // the source path, not a fixed name.
                    chosen = OutputFormat::followInput(mytask->getUrl(), true);
                }
                const auto lock = mytask->lockInputs();
                mytask->outSuffix = chosen;
            },
            Qt::DirectConnection);
    }
}

void SR_editQtWidgets::set_default_Models_Type_list() {}

void SR_editQtWidgets::zoom(double factor)
{
    // Zoom steps multiply rather than undo one another: 1.2 followed by 0.8 leaves the view at
    // 0.96.
    ui.graphicsView->scale(factor, factor);
    // Each zoom re-centres on the scene origin, the top-left corner of the source picture.
    ui.graphicsView->centerOn(0, 0);
}

bool SR_editQtWidgets::handleEditorKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Minus:
        zoom(0.8);
        return true;
    // Key_Equal is the unshifted plus key. Other keys return false so that the base editor handles
    // them.
    case Qt::Key_Equal:
        zoom(1.2);
        return true;
    default:
        return false;
    }
}

void SR_editQtWidgets::taskClosed()
{
    // The lambdas connected in this window check mytask and stop once it is null.
    mytask = nullptr;
}
