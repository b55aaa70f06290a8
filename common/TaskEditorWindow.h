#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>

class MediaRangeControl;
class MySlider;
class QAbstractButton;
class QGraphicsScene;
class QGraphicsVideoItem;
class QGraphicsView;
class QLabel;
class QMediaPlayer;
class TaskBasis;

// The editor window of one task, the part both tools share: the player in a graphics view, the
// range slider with its labels and the transport buttons and keys (through MediaRangeControl),
// closing once and telling the list (closeSig). Every change goes into the task at once; the
// tool's editor adds its own controls.
class TaskEditorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TaskEditorWindow(QWidget *parent = nullptr);
    ~TaskEditorWindow() override;

    // Null before a task is opened and after the window has closed.
    MediaRangeControl *rangeControl() const { return m_range; }

    void setInTime();
    void setOutTime();
    void L_Play();
    void J_Play();
    void load(const QUrl &url);
    bool isPlayerAvailable() const;

    QMediaPlayer *player = nullptr;
    QGraphicsVideoItem *videoItem = nullptr;

signals:
    void closeSig();
    void run_min();
    void setVideoPosition(qint64 time);
    void preview_ORC(qint64 time, QString *outText, QImage *outimage);

public slots:
    void openFile();
    void play();

protected:
    // The widgets of a form that the shared part drives; both editors' forms name them alike.
    struct Transport
    {
        QGraphicsView *view;
        MySlider *slider;
        QLabel *inLabel;
        QLabel *outLabel;
        QLabel *nowLabel;
        QAbstractButton *close;
        QAbstractButton *play;
        QAbstractButton *setIn;
        QAbstractButton *setOut;
        QAbstractButton *slower;
        QAbstractButton *faster;
    };
    template<typename Form> static Transport transportOf(Form &ui)
    {
        return {ui.graphicsView,  ui.horizontalSlider,    ui.in_timelabel,
                ui.out_timelabel, ui.nowtimelabel,        ui.tohomepushButton,
                ui.pushButton_2,  ui.setInTimetoolButton, ui.setOutTimetoolButton,
                ui.JtoolButton,   ui.LtoolButton};
    }

    // The player with its sound and video item in the scene, the range control over the task's
    // range and duration fields and the transport's connections. With a source, the player
    // loads the task's file; startPlayback() then plays it once it has loaded, unless the player
    // has failed.
    void openTransport(const Transport &widgets, QGraphicsScene *scene, TaskBasis *task,
                       int64_t *inMs, int64_t *outMs, const int64_t *durationMs, bool loadSource);
    void startPlayback(bool playSource);

    // Keys the transport does not take; false passes the key on.
    virtual bool handleEditorKey(QKeyEvent *event);
    // The window has closed: forget the task.
    virtual void taskClosed() {}

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QGraphicsView *m_view = nullptr;
    MediaRangeControl *m_range = nullptr;
    bool m_closed = false;
    QMetaObject::Connection m_playWhenLoaded;
};
