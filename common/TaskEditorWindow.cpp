/*
 * The editor window both tools share. openTransport builds a parentless player with audio, a video
 * item in the scene, a notice label over the view, and the MediaRangeControl that drives the
 * form's slider, labels and transport over the task's fields. The slots forward to that control
 * and do nothing once it is gone. Closing runs once and ends with closeSig.
 */
#include "TaskEditorWindow.h"

#include "GstSinkRanks.h"
#include "MediaRangeControl.h"
#include "MySlider.h"
#include "TaskBasis.h"

#include <QAbstractButton>
#include <QAudioOutput>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsVideoItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QStandardPaths>

TaskEditorWindow::TaskEditorWindow(QWidget *parent)
    : QWidget(parent)
{
}

TaskEditorWindow::~TaskEditorWindow()
{
    qDebug() << "del obj";
    // The range control points at the player: it goes first.
    delete m_range;
    delete player;
}

void TaskEditorWindow::openTransport(const Transport &widgets, QGraphicsScene *scene,
                                     TaskBasis *task, int64_t *inMs, int64_t *outMs,
                                     const int64_t *durationMs, bool loadSource)
{
    setWindowTitle(QString::fromStdString(task->getName()));
    m_view = widgets.view;

    // The player has no parent, so the window deletes it itself; the audio output is the player's
    // child and goes with it.
    player = new QMediaPlayer;
    auto *audio = new QAudioOutput(player);
    player->setAudioOutput(audio);
    audio->setVolume(1.0f);

    videoItem = new QGraphicsVideoItem;
    m_view->setScene(scene);
    // The scene owns the video item once it is added.
    scene->addItem(videoItem);
    player->setVideoOutput(videoItem);
    GstSinkRanks::keepQtSinksOutOfAutoplug();

    // One line across the middle of the picture for a file the player cannot preview; over the
    // view, so the view keeps its size.
    auto *notice = new QLabel(m_view);
    notice->setObjectName(QStringLiteral("previewNoticeLabel"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->hide();
    // The layout sits on the view itself and only centres the label, which starts hidden.
    auto *overlay = new QVBoxLayout(m_view);
    overlay->addWidget(notice, 0, Qt::AlignCenter);

    // The in and out fields are passed writable and the duration read-only; the control keeps
    // these pointers into the task.
    m_range = new MediaRangeControl(this, player,
                                    {widgets.slider,
                                     widgets.inLabel,
                                     widgets.outLabel,
                                     widgets.nowLabel,
                                     notice,
                                     {widgets.play, widgets.slower, widgets.faster}},
                                    task, inMs, outMs, durationMs);
    m_range->showTimeLine();
    if (loadSource)
        player->setSource(QUrl::fromLocalFile(QString::fromStdString(task->getUrl())));

    connect(widgets.close, &QAbstractButton::clicked, this, &QWidget::close);
    connect(widgets.play, &QAbstractButton::clicked, this, &TaskEditorWindow::play);
    connect(widgets.setIn, &QAbstractButton::clicked, this, &TaskEditorWindow::setInTime);
    connect(widgets.setOut, &QAbstractButton::clicked, this, &TaskEditorWindow::setOutTime);
    connect(widgets.faster, &QAbstractButton::clicked, this, &TaskEditorWindow::L_Play);
    connect(widgets.slower, &QAbstractButton::clicked, this, &TaskEditorWindow::J_Play);
}

void TaskEditorWindow::startPlayback(bool playSource)
{
    setFocus();
    if (!playSource || !player || !m_range)
        return;
    // Played once loaded: a player that fails while playing takes a second to stop, and a file
    // it cannot play fails while it loads.
    const auto loaded = [](QMediaPlayer::MediaStatus status) {
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
    };
    // Already loaded: play now, but only if the range control judges the file previewable.
    if (loaded(player->mediaStatus())) {
        if (m_range->previewable())
            player->play();
        return;
    }
    // Otherwise the first loaded status plays once and the connection removes itself, so later
    // status changes never restart playback. The player and control are checked again because a
    // close may have deleted them in the meantime.
    m_playWhenLoaded = connect(player, &QMediaPlayer::mediaStatusChanged, this,
                               [this, loaded](QMediaPlayer::MediaStatus status) {
                                   if (!loaded(status))
                                       return;
                                   disconnect(m_playWhenLoaded);
                                   if (player && m_range && m_range->previewable())
                                       player->play();
                               });
}

void TaskEditorWindow::play()
{
    if (m_range)
        m_range->play();
}

void TaskEditorWindow::setInTime()
{
    if (m_range)
        m_range->setInTime();
}

void TaskEditorWindow::setOutTime()
{
    if (m_range)
        m_range->setOutTime();
}

void TaskEditorWindow::L_Play()
{
    if (m_range)
        m_range->L_Play();
}

void TaskEditorWindow::J_Play()
{
    if (m_range)
        m_range->J_Play();
}

void TaskEditorWindow::openFile()
{
    const QStringList movies = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The first Movies folder, or home when the platform names none.
    dialog.setDirectory(movies.value(0, QDir::homePath()));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedUrls().isEmpty())
        load(dialog.selectedUrls().constFirst());
}

void TaskEditorWindow::load(const QUrl &url)
{
    if (!player)
        return;
    player->setSource(url);
    qDebug() << "loadvideo" << url;
}

bool TaskEditorWindow::isPlayerAvailable() const
{
    return player && player->isAvailable();
}

bool TaskEditorWindow::handleEditorKey(QKeyEvent *)
{
    return false;
}

void TaskEditorWindow::keyPressEvent(QKeyEvent *event)
{
    // The range control sees keys first, then the subclass's handleEditorKey; only keys neither
    // takes go on to QWidget.
    if (m_range && m_range->handleKey(event))
        return;
    if (handleEditorKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void TaskEditorWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The item stays 2 pixels smaller than the view each way: a 640 × 360 view gives 638 × 358.
    if (videoItem && m_view)
        videoItem->setSize(QSizeF(m_view->size() - QSize(2, 2)));
}

void TaskEditorWindow::closeEvent(QCloseEvent *event)
{
    qDebug() << "close";
    // The close is always accepted; m_closed makes any later close, such as one from the registry,
    // do nothing.
    event->accept();
    if (m_closed)
        return;
    m_closed = true;
    // Both are nulled so the destructor and the forwarding slots skip them.
    delete m_range;
    m_range = nullptr;
    delete player;
    player = nullptr;
    // The subclass forgets its task before closeSig leads the registry to delete this window
    // later.
    taskClosed();
    emit closeSig();
}
