#pragma once

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>

class MySlider;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QMediaPlayer;
class QWidget;
class TaskBasis;

// The player, range slider and transport of both editors. It turns the slider's marks into
// the task's in and out times and back, runs the transport (play / pause, rate steps, seeks)
// and the key table (Space, I, O, J, L, Left, Right).
//
// The time line is the player's duration; while the player has none (still loading, a file it
// cannot open, or one it plays without a duration) it is the task's own duration, measured by
// the probe. The position is the player's once it has a duration or reports moving; before
// that, or when it cannot play, it is one the control keeps itself, moved by the marks and the
// arrows. Without either duration marks, I, O and seeks change nothing. The marks always show the
// task's stored range on the current time line, redrawn when the player's duration arrives or
// changes.
//
// Opening an editor does not rewrite the task's range: once the first position of at least
// 101 ms is reported, playback pauses, the marks show the task's own range and the player
// rewinds. The range is never empty: an in time is stored at least 1 ms before the out time
// (and an out time at least 1 ms after the in time), whether it comes from a mark, I or O, and
// the slider shows the stored value. Range writes hold the task's input lock.
//
// When the player reports an error or invalid media, the notice says the file cannot be
// previewed, the play buttons are disabled and Space, J and L do nothing; the range can still
// be set on the time line. When the player has loaded a video's sound but shows no picture of it
// (one it has no parser or decoder for), the notice says the picture cannot be previewed; the
// sound plays as usual.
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
        // Hidden until the player fails or shows no picture of a video; then it says why.
        QLabel *noticeLabel = nullptr;
        // Play, slower and faster: disabled when the player fails.
        QList<QAbstractButton *> playButtons;
    };

    // inMs and outMs are the task's range fields, durationMs its measured duration (0 or less
    // when unknown). The editor owns the player and the widgets.
    MediaRangeControl(QWidget *editor, QMediaPlayer *player, const Widgets &widgets,
                      TaskBasis *task, int64_t *inMs, int64_t *outMs, const int64_t *durationMs);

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
    // The task's range and the position on the current time line; run again when the player's
    // duration arrives or changes.
    void showTimeLine();
    // The player cannot play the file.
    void playerFailed();
    // The player has loaded the file, or its picture came or went: the notice tells whether a
    // video's picture is missing.
    void showMissingPicture();
    bool previewable() const { return !m_unplayable; }

    // The task's range in the labels and, with a known duration, in the marks.
    void showTaskRange();
    bool marksShown() const { return m_marksShown; }

    // Where the player's duration and position are read: the player unless replaced (tests
    // without playback). A replaced clock stands for a player that plays the file, so the real
    // player's errors are not followed then.
    void setClock(std::function<qint64()> duration, std::function<qint64()> position);
    // The time line's length: the player's duration, else the task's, else 0.
    qint64 duration() const;
    // The player's position while it gives the time line, else the control's own.
    qint64 position() const;

    // Buttons, boxes and radios of the editor take no focus, so Space and the arrows reach
    // the key table after a click.
    static void keepKeysForEditor(QWidget *editor);
    static QString timeText(qint64 ms);

private:
    qint64 playerDuration() const;
    // True while the player gives the time line and the position.
    bool followsPlayer() const;
    void seekTo(qint64 ms);
    // Seeks to the ratio of a known duration; false while the duration is 0.
    bool seekToRatio(double ratio, qint64 &at);
    // The current position becomes the in (or out) mark and time.
    void markPosition(bool in);
    void showNow(qint64 position);
    void storeIn(int64_t ms);
    void storeOut(int64_t ms);
    // The stored in (or out) time on its mark.
    void showStoredMark(bool in, int64_t ms);

    QWidget *m_editor;
    QMediaPlayer *m_player;
    Widgets m_widgets;
    TaskBasis *m_task;
    int64_t *m_inMs;
    int64_t *m_outMs;
    const int64_t *m_taskDurationMs;
    bool m_marksShown = false;
    bool m_unplayable = false;
    bool m_playerMoved = false;
    qint64 m_ownPosition = 0;
    std::function<qint64()> m_duration;
    std::function<qint64()> m_position;
};
