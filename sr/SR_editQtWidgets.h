#pragma once

#include "ui_SR_editQtWidgets.h"

#include <QImage>
#include <QString>
#include <QWidget>

class MediaRangeControl;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsVideoItem;
class QMediaPlayer;
class QUrl;
class SR_Task;

// Editor of one upscaling task: video range with player and marks, or the source picture with
// the result beside it; model, output format and zoom. Every change goes into the task at once.
class SR_editQtWidgets : public QWidget
{
    Q_OBJECT

public:
    explicit SR_editQtWidgets(QWidget *parent = nullptr);
    ~SR_editQtWidgets() override;

    bool set_mytask(SR_Task *task);
    void setInTime();
    void setOutTime();
    void L_Play();
    void J_Play();
    void init_SR01_model_selection_name();
    void set_SR01_models_scaled();
    void init_Video_image_OutType();
    void set_default_Models_Type_list();
    void load(const QUrl &url);
    bool isPlayerAvailable() const;

    // Pictures larger than this many pixels are read scaled down and drawn at their own size.
    static qint64 maxPicturePixels;

    Ui::SR_editQtWidgets ui;
    QMediaPlayer *player = nullptr;
    QGraphicsVideoItem *videoItem = nullptr;
    QGraphicsScene *scene = nullptr;
    QGraphicsPixmapItem *sourceItem = nullptr;
    QGraphicsPixmapItem *resultItem = nullptr;
    SR_Task *mytask = nullptr;          // not owned
    MediaRangeControl *range = nullptr; // player, slider marks, transport and their keys
    QString modelFolder;                // the folder the model list was read from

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
    void myInIt(SR_Task *task);
    void zoom(double factor);
};
