#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads pictures as a colour-managed viewer shows them. The EXIF orientation is applied without
// losing the colour space (Qt's own turning drops it). A CMYK JPEG or TIFF that carries its
// profile is converted through that profile to sRGB; Qt's readers convert CMYK without it.
// Safe from several threads at once.
class PictureReader
{
public:
    // The picture at path, null when the image loader cannot read it. upright applies the EXIF
    // orientation. scaledTo, when valid, is the size to decode at, given as the picture is stored
    // (before turning); JPEG decodes scaled, which is cheap. Qt's allocation limit is raised for
    // this one read when the picture needs more.
    static QImage read(const QString &path, bool upright, const QSize &scaledTo = {});
    // The size the picture is shown at: its stored size, turned when its orientation says so.
    // Invalid when the image loader cannot tell.
    static QSize shownSize(const QString &path);
    // The picture's values for an sRGB screen: widgets draw values as they are, whatever colour
    // space the picture names.
    static QImage forScreen(const QImage &picture);
};
