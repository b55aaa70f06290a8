#include "VideoQtWidgets.h"

#include "AVS_Task.h"
#include "GstSinkRanks.h"
#include "MediaRangeControl.h"
#include "OutputFormat.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsVideoItem>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QStandardPaths>

VideoQtWidgets::VideoQtWidgets(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    MediaRangeControl::keepKeysForEditor(this);
}

VideoQtWidgets::~VideoQtWidgets()
{
    qDebug() << "del obj";
    delete player;
}

bool VideoQtWidgets::set_mytask(AVS_Task *task)
{
    myInIt(task);
    return true;
}

void VideoQtWidgets::myInIt(AVS_Task *task)
{
    mytask = task;
    setWindowTitle(QString::fromStdString(task->getName()));

    player = new QMediaPlayer;
    auto *audio = new QAudioOutput(player);
    player->setAudioOutput(audio);
    audio->setVolume(1.0f);

    auto *scene = new QGraphicsScene(this);
    videoItem = new QGraphicsVideoItem;
    ui.graphicsView->setScene(scene);
    qDebug() << contentsRect();
    scene->addItem(videoItem);
    player->setVideoOutput(videoItem);
    GstSinkRanks::keepQtSinksOutOfAutoplug();

    m_range = new MediaRangeControl(
        this, player, {ui.horizontalSlider, ui.in_timelabel, ui.out_timelabel, ui.nowtimelabel},
        task, &task->inTimeMs, &task->outTimeMs);
    m_range->showTaskRange();

    player->setSource(QUrl::fromLocalFile(QString::fromStdString(task->getUrl())));
    connect(ui.tohomepushButton, &QPushButton::clicked, this, &QWidget::close);

    ui.Instrumental_checkBox->setChecked(false);
    ui.Vocals_checkBox->setChecked(false);
    {
        const auto lock = task->lockInputs();
        for (const AVS_MDXNet_Models_Type type : task->modelTypes) {
            if (type == Instrumental)
                ui.Instrumental_checkBox->setChecked(true);
            else if (type == Vocals)
                ui.Vocals_checkBox->setChecked(true);
        }
    }
    connect(ui.Instrumental_checkBox, &QCheckBox::clicked, this,
            &VideoQtWidgets::set_default_Models_Type_list);
    connect(ui.Vocals_checkBox, &QCheckBox::clicked, this,
            &VideoQtWidgets::set_default_Models_Type_list);

    init_OutType_suffix();

    connect(ui.pushButton_2, &QPushButton::clicked, this, &VideoQtWidgets::play);
    connect(ui.setInTimetoolButton, &QPushButton::clicked, this, &VideoQtWidgets::setInTime);
    connect(ui.setOutTimetoolButton, &QPushButton::clicked, this, &VideoQtWidgets::setOutTime);
    connect(ui.LtoolButton, &QPushButton::clicked, this, &VideoQtWidgets::L_Play);
    connect(ui.JtoolButton, &QPushButton::clicked, this, &VideoQtWidgets::J_Play);

    setFocus();
    player->play();
}

void VideoQtWidgets::play()
{
    if (m_range)
        m_range->play();
}

void VideoQtWidgets::setInTime()
{
    if (m_range)
        m_range->setInTime();
}

void VideoQtWidgets::setOutTime()
{
    if (m_range)
        m_range->setOutTime();
}

void VideoQtWidgets::L_Play()
{
    if (m_range)
        m_range->L_Play();
}

void VideoQtWidgets::J_Play()
{
    if (m_range)
        m_range->J_Play();
}

void VideoQtWidgets::set_default_Models_Type_list()
{
    if (!mytask)
        return;
    std::vector<AVS_MDXNet_Models_Type> types;
    if (ui.Instrumental_checkBox->isChecked())
        types.push_back(Instrumental);
    if (ui.Vocals_checkBox->isChecked())
        types.push_back(Vocals);
    const auto lock = mytask->lockInputs();
    mytask->modelTypes = std::move(types);
}

void VideoQtWidgets::init_OutType_suffix()
{
    std::string suffix;
    {
        const auto lock = mytask->lockInputs();
        suffix = mytask->outSuffix;
    }
    if (suffix == "mp3")
        ui.mp3_radioButton->setChecked(true);
    else if (suffix == "wav")
        ui.wav_radioButton->setChecked(true);
    else if (suffix == "mp4")
        ui.mp4_radioButton->setChecked(true);
    else
        ui.default_radioButton->setChecked(true);

    connect(
        ui.suffix_buttonGroup, &QButtonGroup::buttonClicked, ui.suffix_buttonGroup,
        [this](QAbstractButton *button) {
            if (!mytask)
                return;
            std::string chosen;
            if (button == ui.mp3_radioButton) {
                chosen = "mp3";
            } else if (button == ui.wav_radioButton) {
                chosen = "wav";
            } else if (button == ui.mp4_radioButton) {
                chosen = "mp4";
            } else {
                chosen = OutputFormat::followInputStem(mytask->getUrl(), mytask->mediaType);
            }
            const auto lock = mytask->lockInputs();
            mytask->outSuffix = chosen;
        },
        Qt::DirectConnection);
}

void VideoQtWidgets::openFile()
{
    QStringList movies = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(movies.value(0, QDir::homePath()));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedUrls().isEmpty())
        load(dialog.selectedUrls().constFirst());
}

void VideoQtWidgets::load(const QUrl &url)
{
    if (!player)
        return;
    player->setSource(url);
    qDebug() << "loadvideo" << url;
}

bool VideoQtWidgets::isPlayerAvailable() const
{
    return player && player->isAvailable();
}

void VideoQtWidgets::keyPressEvent(QKeyEvent *event)
{
    if (m_range && m_range->handleKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void VideoQtWidgets::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (videoItem)
        videoItem->setSize(QSizeF(ui.graphicsView->size() - QSize(2, 2)));
}

void VideoQtWidgets::closeEvent(QCloseEvent *event)
{
    qDebug() << "close";
    event->accept();
    if (m_closed)
        return;
    m_closed = true;
    // The range control points at the player: both go.
    delete m_range;
    m_range = nullptr;
    delete player;
    player = nullptr;
    emit closeSig();
}
