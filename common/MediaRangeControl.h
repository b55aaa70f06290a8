#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class MySlider;
class QKeyEvent;
class QLabel;
class QMediaPlayer;
class QWidget;
class TaskBasis;

// The player, range slider and transport of both editors. It turns the slider's marks into
// the task's in and out times and back, runs the transport (play / pause, rate steps, seeks)
// and the key table (Space, I, O, J, L, Left, Right).
//
// While the duration is 0 (not loaded yet, or not playable) marks, I, O and seeks change
// nothing. Opening an editor does not rewrite the task's range: once the first position of at
// least 101 ms is reported, playback pauses, the marks show the task's own range and the
// player rewinds. An in time is never stored after the out time (nor an out time before the
// in time): the stored value is the clamped one the slider shows. Range writes hold the task's
// input lock.
class MediaRangeControl : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        MySlider *slider = nullptr;
        QLabel *inLabel = nullptr;
        QLabel *outLabel = nullptr;
        QLabel *nowLabel = nullptr;
    };

    // inMs and outMs are the task's range fields. The editor owns the player and the widgets.
    MediaRangeControl(QWidget *editor, QMediaPlayer *player, const Widgets &widgets,
                      TaskBasis *task, int64_t *inMs, int64_t *outMs);

    // Space: rate back to 1.0, then play or pause.
    void play();
    // I and O: the current position becomes the in (out) time.
    void setInTime();
    void setOutTime();
    // J: rate = min(rate, 0) - 0.5. L: rate = max(rate, 0) + 0.5. Playback is not started.
    void J_Play();
    void L_Play();
    // Left and Right: 2000 ms back or forth.
    void seekBy(qint64 ms);
    // The key table; false for any other key (the editor passes it on).
    bool handleKey(QKeyEvent *event);

    // Slider marks moved (ratios 0..1).
    void inMarkMoved(double ratio);
    void outMarkMoved(double ratio);
    void nowMarkMoved(double ratio);
    // The player reported a position.
    void positionChanged(qint64 position);

    // The task's range in the labels and, with a known duration, in the marks.
    void showTaskRange();
    bool marksShown() const { return m_marksShown; }

    // Where the duration and the position are read: the player unless replaced (previews and
    // tests without playback).
    void setClock(std::function<qint64()> duration, std::function<qint64()> position);
    qint64 duration() const;
    qint64 position() const;

    // Buttons, boxes and radios of the editor take no focus, so Space and the arrows reach
    // the key table after a click.
    static void keepKeysForEditor(QWidget *editor);
    static QString timeText(qint64 ms);

private:
    void seekTo(qint64 ms);
    // Seeks to the ratio of a known duration; false while the duration is 0.
    bool seekToRatio(double ratio, qint64 &at);
    // The current position becomes the in (or out) mark and time.
    void markPosition(bool in);
    void showNow(qint64 position);
    void storeIn(int64_t ms);
    void storeOut(int64_t ms);

    QWidget *m_editor;
    QMediaPlayer *m_player;
    Widgets m_widgets;
    TaskBasis *m_task;
    int64_t *m_inMs;
    int64_t *m_outMs;
    bool m_marksShown = false;
    std::function<qint64()> m_duration;
    std::function<qint64()> m_position;
};
