#pragma once

#include "EncoderTrial.h"
#include "SR_VideoSource.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Each video extension that OutputFormat offers, in one table: the picture encoder (and the
// muxer where ffmpeg's guess from the extension is a poor one), the largest picture that
// encoder takes, the frame rates it keeps, whether it stores the colour description, the
// encoder of a deep (10-bit) picture, the pixel shape, and the sound the container holds.
// ffmpeg's own default for some extensions refuses upscaled pictures (MPEG-1 video for .mpg
// stops at 4095 pixels), shifts the rate, or takes a sound its muxer cannot write, which would
// only show at the very end of a long task.
class SR_VideoOutput
{
    Q_DECLARE_TR_FUNCTIONS(SR_VideoOutput)

public:
    SR_VideoOutput() = delete;

    // Whether a picture is written deep, in 10 bits where the container can: its samples have
    // more than 8 bits, or its transfer (ffmpeg's name) is HDR, PQ or HLG, which 8 bits band.
    static bool deepPicture(bool deepSamples, const QString &transfer);
    // ffmpeg's output options for the picture stream of a file with this extension (any case),
    // for a deep picture or another one.
    static QStringList videoArguments(const QString &suffix, bool deep = false);
    // The largest and the smallest width or height the extension's encoder takes.
    static int maxSide(const QString &suffix, bool deep = false);
    static int minSide(const QString &suffix, bool deep = false);
    // The rate to cut and reassemble at, as ffmpeg's rate text: rate itself, or for MPEG
    // program streams, whose encoder keeps only the MPEG rates, the nearest of those.
    static QString frameRateFor(const QString &suffix, const QString &rate);
    // A rate text ("30", "12.5", "30000/1001") as a number; 0 when it is none.
    static double frameRateValue(const QString &rate);
    // The picture the reassembly writes from frames of this size enlarged by scale: square
    // pixels where the extension cannot keep the pixel shape num:den, padded to even sizes.
    static QSize writtenSize(const QString &suffix, const QSize &frame, int scale, int num = 1,
                             int den = 1);
    // The picture the reassembly writes of a video: its frames are the source's stored picture
    // turned as it is shown (SR_VideoSource::shownSize), or `frames` once they have been cut,
    // with the shape of its pixels turned too, and are written as writtenSize above says.
    static QSize writtenSize(const QString &suffix, const SR_VideoSource &source, int scale,
                             const QSize &frames = {});
    // Empty when that picture can be written with this extension, else the reason (translated):
    // the table's limits, then within them `encoder`, how the extension's encoder answers for
    // the picture (EncoderTrial::ask or known); without it the table alone.
    static QString
    sizeProblem(const QString &suffix, const QSize &frame, int scale, int num = 1, int den = 1,
                bool deep = false,
                const std::function<EncoderTrial::Answer(const QSize &)> &encoder = {});
    // sizeProblem for the picture written of a video, as the source-based writtenSize: Start
    // and the engine both judge a video through this, from what the probe found.
    static QString
    sourceProblem(const QString &suffix, const SR_VideoSource &source, int scale, bool deep,
                  const std::function<EncoderTrial::Answer(const QSize &)> &encoder = {},
                  const QSize &frames = {});
    // The trial, through ffmpeg at program, of the encoder that the reassembly writes a deep
    // picture or another one with, for this extension.
    static EncoderTrial encoderTrial(const QString &program, const QString &suffix, bool deep);
    // Whether a picture of this size with pixels of shape num:den keeps that shape in the file
    // (MPEG-2 names only the display aspects 4:3, 16:9 and 2.21:1; Sorenson H.263 none).
    static bool keepsPixelAspect(const QString &suffix, const QSize &picture, int num, int den);
    // Whether the encoder stores the matrix, range, primaries and transfer.
    static bool keepsColour(const QString &suffix);
    // The pixel format to encode: 10-bit for a deep picture where the container takes it.
    static QString pixelFormat(const QString &suffix, bool deep);
    // "copy" when the container holds the source's sound (codec as ffmpeg names it, sample
    // rate in Hz, 0 when unknown), else the encoder to encode it with.
    static QString audioCodecFor(const QString &suffix, const QString &sourceCodec,
                                 int sampleRate = 0);
};
