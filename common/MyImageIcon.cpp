/*
 * Builds the shared row icons: six coloured state dots drawn by create_state_dot, and a default
 * thumbnail made once from a resource picture.
 */
#include "MyImageIcon.h"

#include <QImage>
#include <QPainter>

MyImageIcon *MYIMAGE_ICON = nullptr;

QPixmap create_state_dot(const QColor &color)
{
    QImage image(10, 10, QImage::Format_RGBA8888);
    image.fill(QColor(0, 0, 0, 0));
    {
        // The painter lives in its own scope, so painting ends before the image is converted.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(color, Qt::SolidPattern));
        painter.drawEllipse(QRect(QPoint(0, 0), QPoint(9, 9)));
    }
    return QPixmap::fromImage(image);
}

MyImageIcon::MyImageIcon()
    : errorDot(create_state_dot(QColor(255, 59, 48)))
    , finishedDot(create_state_dot(QColor(0, 220, 84)))
    , waitingDot(create_state_dot(QColor(142, 142, 146)))
    , cancelDot(create_state_dot(QColor(255, 142, 0)))
    , unsetDot(create_state_dot(QColor(81, 79, 189)))
    , runningDot(create_state_dot(QColor(78, 201, 176)))
{
    const QImage image(":/new/1_1image/Resource/image/tarnwick/1.1/music.note.tv.fill.svg");
    // Stretched to 112 by 63, ignoring the source's aspect.
    defaultThumbnail =
        QPixmap::fromImage(image.scaled(112, 63, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
