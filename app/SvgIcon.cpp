/*
 * Gives a tool button the column's style, fixed size and tooltip, and an icon rendered from the
 * SVG in one colour.
 */
#include "SvgIcon.h"

#include "Globals.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>

void setSvgIcon(QToolButton *button, const QString &svgPath, const QColor &color, const QSize &size)
{
    button->setToolTip(button->text());
    button->setIconSize(size);
    button->setFixedSize(45, 30);
    button->setStyleSheet(styleSheet01);

    // A missing or invalid SVG leaves the image transparent, so the colour fill below paints
    // nothing and the icon is blank.
    QSvgRenderer renderer(svgPath);
    QImage image(button->iconSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (renderer.isValid())
        renderer.render(&painter);
    // Source-in keeps each pixel's alpha and takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();

    button->setIcon(QIcon(QPixmap::fromImage(image)));
}
