#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QToolButton;

// Styles the button as a column button and gives it the SVG, every painted pixel in the colour.
void setSvgIcon(QToolButton *button, const QString &svgPath, const QColor &color,
                const QSize &size);
