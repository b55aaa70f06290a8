#pragma once

#include <QColor>
#include <QPixmap>

// A 10 x 10 dot of the colour on a transparent background.
QPixmap create_state_dot(const QColor &color);

// The state dots and the default thumbnail shared by the rows of both tools.
class MyImageIcon
{
public:
    MyImageIcon();

    QPixmap errorDot;
    QPixmap finishedDot;
    QPixmap waitingDot;
    QPixmap cancelDot;
    QPixmap unsetDot;
    QPixmap runningDot;
    QPixmap defaultThumbnail;
};

// Made by the first row refresh that needs it; kept until exit.
extern MyImageIcon *MYIMAGE_ICON;
