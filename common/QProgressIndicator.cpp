/*
 * A busy spinner of twelve rounded bars around the widget's centre, the leading bar opaque and
 * each one behind it fainter. A running timer advances the angle one bar (30°) per tick and
 * repaints. stopAnimation kills the timer and repaints; after that the widget paints nothing
 * unless setDisplayedWhenStopped allowed it. The bar sizes come from barGeometry for the smaller
 * side, so the spinner stays round in a non-square widget.
 */
#include "QProgressIndicator.h"

#include <QPainter>

QProgressIndicator::BarGeometry QProgressIndicator::barGeometry(int side)
{
    BarGeometry g;
    // For side 20 this gives outer radius int(9.5) = 9, inner int(3.61) = 3, bar length 6, width
    // int(6 × 0.35) = 2 and corner radius 1. Sides above 32 get thinner bars at 0.23 of the
    // length.
    g.outerRadius = int((side - 1) * 0.5);
    g.innerRadius = int((side - 1) * 0.5 * 0.38);
    g.barLength = g.outerRadius - g.innerRadius;
    g.barWidth = side > 32 ? int(g.barLength * 0.23) : int(g.barLength * 0.35);
    g.barRadius = g.barWidth / 2;
    return g;
}

QProgressIndicator::QProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    m_angle = 0;
    // A running timer is kept, so repeated starts never stack timers; only the angle restarts.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    m_delay = delay;
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
    }
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent * /*event*/)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent * /*event*/)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;

    const int side = qMin(width(), height());
    const BarGeometry g = barGeometry(side);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        c.setAlphaF(1.0f - (i / 12.0f));
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        // Saving and restoring keeps each bar's translation and rotation from adding to the next
        // bar's.
        painter.save();
        painter.translate(rect().center());
        painter.rotate(m_angle - i * 30.0f);
        painter.drawRoundedRect(int(-g.barWidth * 0.5), -g.outerRadius, g.barWidth, g.barLength,
                                g.barRadius, g.barRadius);
        painter.restore();
    }
}
