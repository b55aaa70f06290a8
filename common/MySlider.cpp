/*
 * Draws a range slider on top of QSlider: a groove, in and out marks joined by a band, and a red
 * now line, with all three values kept as ratios from 0 to 1. paintEvent recomputes the groove and
 * the hit rectangles on every paint. A mouse press uses those rectangles to pick what is grabbed,
 * moves turn x into a ratio on the groove and emit the grabbed value, and the release emits it
 * once more. The setters keep in at or below out but do not repaint, so callers must call
 * update().
 */
#include "MySlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

MySlider::MySlider(QWidget *parent)
    : QSlider(parent)
{
}

void MySlider::setInTime_r(double value)
{
    // Setting in past out parks it at out.
    inTime_r = std::min(value, outTime_r);
}

void MySlider::setOutTime_r(double value)
{
    outTime_r = std::max(value, inTime_r);
}

void MySlider::setNowTime_r(double value)
{
    nowTime_r = value;
}

void MySlider::hoverMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (inRect.contains(pos) || outRect.contains(pos))
        setCursor(Qt::SizeHorCursor);
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // In is tested before out, so where the two rectangles overlap the in mark is grabbed.
    if (inRect.contains(pos))
        grabbed = GrabIn;
    else if (outRect.contains(pos))
        grabbed = GrabOut;
    else if (nowRect.contains(pos))
        grabbed = GrabNow;
    else
        grabbed = GrabNone;
    QSlider::mousePressEvent(event);
}

void MySlider::mouseMoveEvent(QMouseEvent *event)
{
    // A groove without width (never painted, or too narrow) gives no ratio.
    const int span = grooveSpan();
    if (grabbed != GrabNone && span > 0) {
        const int x = event->position().toPoint().x();
        // With a widget 221 px wide, the groove starts at 10 with a span of 200, so x = 110 gives
        // 0.5.
        const double r = double(x - grooveRect.left()) / double(span);
        switch (grabbed) {
        case GrabNow:
            nowTime_r = std::clamp(r, 0.0, 1.0);
            break;
        case GrabOut:
            outTime_r = std::clamp(std::max(r, inTime_r), 0.0, 1.0);
            break;
        case GrabIn:
            inTime_r = std::clamp(std::min(r, outTime_r), 0.0, 1.0);
            break;
        default:
            break;
        }
        update();
        emitGrabbed();
    }
    QSlider::mouseMoveEvent(event);
}

void MySlider::mouseReleaseEvent(QMouseEvent *event)
{
    // The release emits the grabbed value once more.
    emitGrabbed();
    QSlider::mouseReleaseEvent(event);
}

int MySlider::grooveSpan() const
{
    // Ratio 0 is the groove's first pixel and ratio 1 its last.
    return grooveRect.isNull() ? 0 : grooveRect.right() - grooveRect.left();
}

void MySlider::emitGrabbed()
{
    switch (grabbed) {
    case GrabNow:
        emit nowTimeUpdate(nowTime_r);
        break;
    case GrabOut:
        emit outTimeUpdate(outTime_r);
        break;
    case GrabIn:
        emit inTimeUpdate(inTime_r);
        break;
    default:
        break;
    }
}

void MySlider::paintEvent(QPaintEvent * /*event*/)
{
    const int w = width();
    const int h = height();
    // The groove sits 10 px in from each side, on rows h-10 to h-5.
    grooveRect = QRect(QPoint(10, h - 10), QPoint(w - 11, h - 5));
    const int gw = grooveSpan();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRoundedRect(grooveRect, 2, 2);

    painter.setBrush(QColor(52, 123, 226));
    const int a = int(gw * inTime_r);
    inRect = QRect(10 + a, 6, 10, h);
    painter.drawRoundedRect(inRect, 3, 3);

    const int b = int(gw * outTime_r);
    // The in mark starts at its position and the out mark ends at its position, so both marks lie
    // between the band's ends.
    outRect = QRect(10 + b - 10, 6, 10, h);
    painter.drawRoundedRect(outRect, 3, 3);

    const int bandTop = (grooveRect.top() + grooveRect.bottom()) / 2 - 3;
    painter.drawRoundedRect(
        QRect(QPoint(inRect.left(), bandTop), QPoint(outRect.right(), bandTop + 7)), 3, 3);

    const int px = 10 + int(gw * nowTime_r);
    // A 10 px wide grab area centred on the now line.
    nowRect = QRect(0, 0, 10, h);
    nowRect.moveCenter(QPoint(px, h / 2));
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawLine(px, 0, px, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRect(QPoint(px - 5, 0), QPoint(px + 4, 9)));
}
