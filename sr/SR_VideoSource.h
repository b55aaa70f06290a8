#pragma once

#include <QSize>
#include <QString>

// What ffmpeg's description of a video ("ffmpeg -i", read by MediaDescription) tells of its
// picture (the first video stream that is not a cover) and its first sound: what the cut and the
// reassembly need to keep the picture's look, shape and pace. Colour names are ffmpeg's printed
// ones ("bt709", "smpte2084"); empty when the source does not say.
struct SR_VideoSource
{
    int streamIndex = -1;   // the picture's stream in the file; -1: ffmpeg's choice
    QString frameRate;      // exact rate text ("30000/1001"); empty when none is told
    QSize size;             // stored picture size
    int pixelAspectNum = 1; // the shape of one stored pixel (SAR), the container's winning
    int pixelAspectDen = 1;
    QString pixelFormat; // "yuv420p", "yuv420p10le", "yuvj420p", ...
    QString range;       // "tv" or "pc"
    QString matrix;
    QString primaries;
    QString transfer;
    bool interlaced = false; // the stream says its frames hold two fields
    QString audioCodec;      // the first sound stream's codec, as ffmpeg names it
    int audioRate = 0;       // its sample rate in Hz, 0 when not told

    // Degrees clockwise the picture is turned when shown, and whether only a "rotate" tag tells
    // it (ffmpeg turns the picture by its display matrix alone).
    int rotation = 0;
    bool rotationFromTag = false;

    static SR_VideoSource fromDescription(const QString &description);
    // ffmpeg's printed frame rate ("30", "29.97", "23.98") as an exact rate ("30", "30000/1001").
    static QString exactFrameRate(const QString &printedRate);

    // The YUV matrix the picture is decoded with, as players do: its own when it names one the
    // conversion knows, else BT.709 from 1280 columns or 720 lines up and BT.601 below.
    // Returns "bt709", "bt601" or "bt2020".
    QString decodingMatrix() const;
    // The matrix players take for an untagged picture of this size: "bt709" from 1280 columns
    // or 720 lines up, else "bt601".
    static QString untaggedMatrix(const QSize &size);
    bool fullRange() const;
    // More than 8 bits a sample.
    bool deep() const;
    bool squarePixels() const { return pixelAspectNum == pixelAspectDen; }
    // The picture as shown: a quarter turn turns its size and the shape of its pixels with it.
    bool quarterTurned() const;
    QSize shownSize() const;
    int shownAspectNum() const;
    int shownAspectDen() const;
};
