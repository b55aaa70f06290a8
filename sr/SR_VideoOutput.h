#pragma once

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QStringList>

// How the enlarged frames are written into each video extension that OutputFormat offers: the
// picture encoder (and the muxer where ffmpeg's guess from the extension is a poor one), the
// largest picture that encoder takes, and the frame rates it keeps. ffmpeg's own default for
// some extensions refuses upscaled pictures (MPEG-1 video for .mpg stops at 4095 pixels) or
// shifts the rate, which would only show at the very end of a long task.
class SR_VideoOutput
{
    Q_DECLARE_TR_FUNCTIONS(SR_VideoOutput)

public:
    SR_VideoOutput() = delete;

    // ffmpeg's output options for the picture stream of a file with this extension (any case).
    static QStringList videoArguments(const QString &suffix);
    // The largest width or height the extension's encoder takes.
    static int maxSide(const QString &suffix);
    // The rate to cut and reassemble at, as ffmpeg's rate text: rate itself, or for MPEG
    // program streams, whose encoder keeps only the MPEG rates, the nearest of those.
    static QString frameRateFor(const QString &suffix, const QString &rate);
    // Empty when the picture the reassembly writes from frames of this size enlarged by scale
    // (padded to even sizes) can be written with this extension, else the reason (translated).
    static QString sizeProblem(const QString &suffix, const QSize &frame, int scale);
};
