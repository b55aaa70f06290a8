#pragma once

#include "ui_VideoQtWidgets.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

class AVS_Task;
class MediaRangeControl;
class QGraphicsVideoItem;
class QMediaPlayer;

// The editor window of one audio-separation task: a preview with the range slider and the
// transport, the stems to produce and the output format. Every change goes into the task at
// once; closing the window ends the edit.
class VideoQtWidgets : public QWidget
{
    Q_OBJECT

public:
    explicit VideoQtWidgets(QWidget *parent = nullptr);
    ~VideoQtWidgets() override;

    bool set_mytask(AVS_Task *task);
    AVS_Task *task() const { return mytask; }
    // Null before set_mytask and after the window has closed.
    MediaRangeControl *rangeControl() const { return m_range; }

    void setInTime();
    void setOutTime();
    void L_Play();
    void J_Play();
    // The stems from the two check boxes, Instrumental first.
    void set_default_Models_Type_list();
    // Checks the task's format and follows the format buttons.
    void init_OutType_suffix();
    void load(const QUrl &url);
    bool isPlayerAvailable() const;

    Ui_VideoQtWidgetsClass ui;
    QMediaPlayer *player = nullptr;
    QGraphicsVideoItem *videoItem = nullptr;
    AVS_Task *mytask = nullptr; // not owned

signals:
    void closeSig();
    void run_min();
    void setVideoPosition(qint64 time);
    void preview_ORC(qint64 time, QString *outText, QImage *outimage);

public slots:
    void openFile();
    void play();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void myInIt(AVS_Task *task);

    MediaRangeControl *m_range = nullptr;
    bool m_closed = false;
};
