/*
 * Links a QMediaPlayer, a MySlider and the task's range fields. Player signals drive
 * positionChanged, showTimeLine, playerFailed and showMissingPicture. Slider signals drive the
 * mark handlers, which seek and then store in or out times under the task's input lock. duration()
 * and position() choose between the player (or a replaced clock) and the task's duration or the
 * control's own position, and every display and seek reads through them. m_unplayable,
 * m_playerMoved and m_marksShown only ever change from false to true, which fixes the source once
 * it switches.
 */
#include "MediaRangeControl.h"

#include "MySlider.h"
#include "SRTQTime.h"
#include "TaskBasis.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDebug>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMetaEnum>
#include <QWidget>

#include <algorithm>

MediaRangeControl::MediaRangeControl(QWidget *editor, QMediaPlayer *player, const Widgets &widgets,
                                     TaskBasis *task, int64_t *inMs, int64_t *outMs,
                                     const int64_t *durationMs)
    : QObject(editor)
    , m_editor(editor)
    , m_player(player)
    , m_widgets(widgets)
    , m_task(task)
    , m_inMs(inMs)
    , m_outMs(outMs)
    , m_taskDurationMs(durationMs)
{
    // The first-position step runs before the position display.
    connect(player, &QMediaPlayer::positionChanged, this, &MediaRangeControl::positionChanged);
    connect(player, &QMediaPlayer::durationChanged, this, &MediaRangeControl::showTimeLine);
    connect(player, &QMediaPlayer::errorOccurred, this, &MediaRangeControl::playerFailed);
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia)
                    playerFailed();
                else if (status == QMediaPlayer::LoadedMedia)
                    showMissingPicture();
            });
    connect(player, &QMediaPlayer::hasVideoChanged, this, &MediaRangeControl::showMissingPicture);
    connect(widgets.slider, &MySlider::inTimeUpdate, this, &MediaRangeControl::inMarkMoved);
    connect(widgets.slider, &MySlider::outTimeUpdate, this, &MediaRangeControl::outMarkMoved);
    connect(widgets.slider, &MySlider::nowTimeUpdate, this, &MediaRangeControl::nowMarkMoved);
    // Handles an error the player already holds when the control is made.
    if (player->error() != QMediaPlayer::NoError)
        playerFailed();
}

void MediaRangeControl::setClock(std::function<qint64()> duration, std::function<qint64()> position)
{
    m_duration = std::move(duration);
    m_position = std::move(position);
}

qint64 MediaRangeControl::playerDuration() const
{
    // When a clock is set, its duration replaces the player's.
    return m_duration ? m_duration() : m_player->duration();
}

// Once m_unplayable is set this stays false, whatever the player reports.
bool MediaRangeControl::followsPlayer() const
{
    // A player that plays a file without telling its duration still tells where it is.
    return !m_unplayable && (playerDuration() > 0 || m_playerMoved);
}

qint64 MediaRangeControl::duration() const
{
    const qint64 d = playerDuration();
    if (d > 0)
        return d;
    // With no player duration: a task duration of -1 gives 0, and 90000 gives 90000.
    return std::max<qint64>(*m_taskDurationMs, 0);
}

qint64 MediaRangeControl::position() const
{
    // Before the player gives the time line, seeks and marks work on m_ownPosition.
    if (!followsPlayer())
        return m_ownPosition;
    return m_position ? m_position() : m_player->position();
}

QString MediaRangeControl::timeText(qint64 ms)
{
    return SRTQTime(ms).toString(QStringLiteral("hh:mm:ss,zzz"));
}

void MediaRangeControl::storeIn(int64_t ms)
{
    int64_t in;
    {
        // The lock covers only the field access; the labels and the mark are updated after it is
        // released. With out = 5000, a request of 6000 stores 4999 and a request of -10 stores 0.
        const auto lock = m_task->lockInputs();
        // A millisecond before the out time at the latest: the range is never empty.
        in = std::max<int64_t>(0, std::min(ms, *m_outMs - 1));
        *m_inMs = in;
    }
    m_widgets.inLabel->setText(timeText(in));
    showStoredMark(true, in);
}

void MediaRangeControl::storeOut(int64_t ms)
{
    int64_t out;
    {
        const auto lock = m_task->lockInputs();
        // With in = 1000, a request of 500 stores 1001. No upper bound is applied here;
        // showStoredMark clamps the mark to 1.
        out = std::max(ms, *m_inMs + 1);
        *m_outMs = out;
    }
    m_widgets.outLabel->setText(timeText(out));
    showStoredMark(false, out);
}

void MediaRangeControl::showStoredMark(bool in, int64_t ms)
{
    const qint64 d = duration();
    if (d <= 0)
        return;
    // A stored time past the time line's end puts the mark at the groove's end.
    const double ratio = std::clamp(double(ms) / double(d), 0.0, 1.0);
    if (in)
        m_widgets.slider->setInTime_r(ratio);
    else
        m_widgets.slider->setOutTime_r(ratio);
    m_widgets.slider->update();
}

void MediaRangeControl::showTaskRange()
{
    int64_t in, out;
    {
        const auto lock = m_task->lockInputs();
        in = *m_inMs;
        out = *m_outMs;
    }
    m_widgets.inLabel->setText(timeText(in));
    m_widgets.outLabel->setText(timeText(out));
    const qint64 d = duration();
    if (d <= 0)
        return;
    // A range measured on a slightly longer time line ends at the groove's end.
    const auto ratio = [d](int64_t ms) { return std::clamp(double(ms) / double(d), 0.0, 1.0); };
    MySlider *slider = m_widgets.slider;
    // The setters clamp against the other mark: open the range fully first.
    slider->setInTime_r(0.0);
    // With marks at 0.8 and 0.9 and a new range of 0.2..0.5, setting out before the reset would
    // give max(0.5, 0.8) = 0.8.
    slider->setOutTime_r(ratio(out));
    slider->setInTime_r(ratio(in));
    slider->update();
}

void MediaRangeControl::positionChanged(qint64 p)
{
    if (m_unplayable)
        return;
    if (p > 0)
        m_playerMoved = true;
    // Until the player has a duration or moves, the position is the control's own.
    if (!followsPlayer())
        return;
    const qint64 d = playerDuration();
    // Runs once: on the first position of at least 101 ms while the player's duration lies beyond
    // it.
    if (p >= 101 && d > p && !m_marksShown) {
        m_player->pause();
        m_marksShown = true;
        showTaskRange();
        seekTo(0);
        // The rewind is reported later; show it now.
        p = 0;
    }
    showNow(p);
}

void MediaRangeControl::showTimeLine()
{
    showTaskRange();
    showNow(position());
}

void MediaRangeControl::playerFailed()
{
    // Does nothing on a repeated failure, or while a replaced clock stands in for the player.
    if (m_unplayable || m_duration)
        return;
    // Where the player stopped becomes the control's own position.
    const qint64 at = position();
    // position() must be read before m_unplayable is set, because afterwards it returns
    // m_ownPosition.
    m_unplayable = true;
    m_ownPosition = at;
    qDebug() << "无法预览" << m_player->error() << m_player->errorString();
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
    for (QAbstractButton *button : std::as_const(m_widgets.playButtons))
        button->setEnabled(false);
    if (m_widgets.noticeLabel) {
        m_widgets.noticeLabel->setText(tr("此文件无法预览, 仍可设置时间范围"));
        m_widgets.noticeLabel->show();
    }
    showTaskRange();
    showNow(m_ownPosition);
}

void MediaRangeControl::showMissingPicture()
{
    if (m_unplayable || m_duration || !m_widgets.noticeLabel)
        return;
    // The file's sound plays; its picture is one the player has no parser or decoder for.
    const bool missing = m_task->mediaType == TaskMediaType::Video && !m_player->hasVideo();
    if (missing) {
        qDebug() << "无法预览画面";
        m_widgets.noticeLabel->setText(tr("此文件的画面无法预览, 仍可播放声音、设置时间范围"));
    }
    // Hides the notice again when the picture is present.
    m_widgets.noticeLabel->setVisible(missing);
}

void MediaRangeControl::showNow(qint64 p)
{
    const qint64 d = duration();
    // Without a duration only the label changes.
    if (d > 0) {
        m_widgets.slider->setNowTime_r(double(p) / double(d));
        m_widgets.slider->update();
    }
    m_widgets.nowLabel->setText(timeText(p));
}

void MediaRangeControl::seekTo(qint64 ms)
{
    // With no duration at all, every seek lands at 0.
    const qint64 at = std::clamp<qint64>(ms, 0, std::max<qint64>(duration(), 0));
    if (followsPlayer()) {
        // The display follows when the player reports the new position.
        m_player->setPosition(at);
        return;
    }
    // No player moves: the own position and its mark move at once.
    m_ownPosition = at;
    showNow(at);
}

bool MediaRangeControl::seekToRatio(double ratio, qint64 &at)
{
    const qint64 d = duration();
    if (d <= 0)
        return false;
    // With d = 60000, ratio 0.25 gives 15000. The store then clamps this value against the other
    // time.
    at = qint64(double(d) * ratio);
    seekTo(at);
    return true;
}

void MediaRangeControl::inMarkMoved(double ratio)
{
    qint64 at = 0;
    if (seekToRatio(ratio, at))
        storeIn(at);
}

void MediaRangeControl::outMarkMoved(double ratio)
{
    qint64 at = 0;
    if (seekToRatio(ratio, at))
        storeOut(at);
}

void MediaRangeControl::nowMarkMoved(double ratio)
{
    qint64 at = 0;
    if (seekToRatio(ratio, at))
        m_widgets.nowLabel->setText(timeText(at));
}

void MediaRangeControl::setInTime()
{
    markPosition(true);
}

void MediaRangeControl::setOutTime()
{
    markPosition(false);
}

void MediaRangeControl::markPosition(bool in)
{
    const qint64 d = duration();
    if (d <= 0)
        return;
    const qint64 p = position();
    // With out = 5000 and the position at 6000, the mark first jumps to 6000 / d; storeIn then
    // stores 4999 and moves the mark there.
    const double ratio = double(p) / double(d);
    if (in)
        m_widgets.slider->setInTime_r(ratio);
    else
        m_widgets.slider->setOutTime_r(ratio);
    m_widgets.slider->update();
    if (in)
        storeIn(p);
    else
        storeOut(p);
}

void MediaRangeControl::play()
{
    if (m_unplayable) {
        m_editor->setFocus();
        return;
    }
    const QMetaEnum states = QMetaEnum::fromType<QMediaPlayer::PlaybackState>();
    qDebug() << "QMediaPlayer::" << states.valueToKey(m_player->playbackState())
             << (m_player->isAvailable() ? "true" : "false");
    // Space always returns to normal speed, undoing J and L steps.
    if (m_player->playbackRate() != 1.0)
        m_player->setPlaybackRate(1.0);
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
    // Focus goes back to the editor so later keys keep reaching handleKey.
    m_editor->setFocus();
}

void MediaRangeControl::J_Play()
{
    if (m_unplayable)
        return;
    // From 1.0, J gives -0.5 and then -1.0. L from -1.0 gives 0.5, because a negative rate is
    // first raised to 0.
    m_player->setPlaybackRate(std::min(m_player->playbackRate(), 0.0) - 0.5);
}

void MediaRangeControl::L_Play()
{
    if (m_unplayable)
        return;
    m_player->setPlaybackRate(std::max(m_player->playbackRate(), 0.0) + 0.5);
}

void MediaRangeControl::seekBy(qint64 ms)
{
    if (duration() <= 0)
        return;
    // No seek happens while there is no duration.
    seekTo(position() + ms);
}

bool MediaRangeControl::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        play();
        return true;
    case Qt::Key_I:
        setInTime();
        return true;
    case Qt::Key_O:
        setOutTime();
        return true;
    case Qt::Key_J:
        J_Play();
        return true;
    case Qt::Key_L:
        L_Play();
        return true;
    case Qt::Key_Left:
        seekBy(-2000);
        return true;
    case Qt::Key_Right:
        seekBy(2000);
        return true;
    default:
        return false;
    }
}

void MediaRangeControl::keepKeysForEditor(QWidget *editor)
{
    for (QAbstractButton *button : editor->findChildren<QAbstractButton *>())
        button->setFocusPolicy(Qt::NoFocus);
    for (QComboBox *box : editor->findChildren<QComboBox *>())
        box->setFocusPolicy(Qt::NoFocus);
    // The slider and the view would take the arrows for themselves.
    for (QAbstractSlider *slider : editor->findChildren<QAbstractSlider *>())
        slider->setFocusPolicy(Qt::NoFocus);
    for (QGraphicsView *view : editor->findChildren<QGraphicsView *>())
        view->setFocusPolicy(Qt::NoFocus);
    // The editor takes focus from both click and Tab, so it receives the keys the children now
    // refuse.
    editor->setFocusPolicy(Qt::StrongFocus);
}
