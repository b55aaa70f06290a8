#pragma once

#include <QRect>
#include <QSlider>

// Time slider with in, out and current-position marks, each a ratio from 0 to 1 of the length.
class MySlider : public QSlider
{
    Q_OBJECT

public:
    explicit MySlider(QWidget *parent = nullptr);

    // Neither clamps to 0..1, repaints nor emits: the next paint shows the marks.
    void setInTime_r(double value);
    void setOutTime_r(double value);
    void setNowTime_r(double value);

    double inTime() const { return inTime_r; }
    double outTime() const { return outTime_r; }
    double nowTime() const { return nowTime_r; }

    void hoverMoveEvent(QMouseEvent *event);

signals:
    void inTimeUpdate(double ratio);
    void outTimeUpdate(double ratio);
    void nowTimeUpdate(double ratio);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum Grab : qint8 { GrabNone = 0, GrabIn = 10, GrabOut = 20, GrabNow = 30 };

    void emitGrabbed();
    int grooveSpan() const;

    double inTime_r = 0;
    double outTime_r = 1.0;
    double nowTime_r = 0;
    // Hit areas and groove of the last paint.
    QRect inRect;
    QRect outRect;
    QRect nowRect;
    QRect grooveRect;
    qint8 grabbed = GrabNone;
};
