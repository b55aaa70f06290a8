#pragma once

#include <QList>
#include <QSize>
#include <QString>

// What ffmpeg tells of its first input when it opens it (its standard error after "-i"): the
// reader that took the file and every stream, in each form ffmpeg prints them. The probe and the
// upscaling engine both read a file's description through this one class.
class MediaDescription
{
public:
    struct Stream
    {
        int index = -1;               // its number in the file: "Stream #0:2" is 2
        QString type;                 // "Video", "Audio", "Subtitle", "Data", "Attachment"
        QString codec;                // "h264", "prores", "aac", ...
        bool attachedPicture = false; // a cover picture, not a video

        // Pictures. Colour names are as ffmpeg prints them; empty when it says "unknown".
        QString pixelFormat; // "yuv420p", "yuv422p10le"; empty when none is told
        QString range;       // "tv" or "pc"
        QString matrix;
        QString primaries;
        QString transfer;
        QString fieldOrder; // "progressive", "top first", "top coded first (swapped)", ...
        QSize size;         // as stored; invalid when not told
        // The shape of one stored pixel: the container's where it states one, as players take
        // it, else the stream's; 0:0 when neither tells.
        int pixelAspectNum = 0;
        int pixelAspectDen = 0;
        QString frameRate; // the average rate as printed ("29.97", "25"), "k" spelt out
        QString baseRate;  // ffmpeg's guess ("tbr"), likewise
        // Degrees clockwise the picture is turned when shown: from the display matrix, else from
        // a "rotate" tag (which ffmpeg 5 no longer applies when decoding).
        int rotation = 0;
        bool rotationFromTag = false;

        // Sound.
        int sampleRate = 0; // Hz; 0 when ffmpeg found no samples

        bool interlaced() const;
    };

    static MediaDescription read(const QString &text);

    // The first video stream that is not a cover picture, or null.
    const Stream *picture() const;
    // The first sound stream, or null.
    const Stream *sound() const;
    // A sound stream ffmpeg found samples of.
    bool hasSamples() const;
    // The reader is one of ffmpeg's single-picture readers (image2, *_pipe).
    bool isStillPicture() const;

    // What ffmpeg's -colorspace, -color_primaries and -color_trc options take for a name it
    // prints: some differ ("bt470bg" transfer is "gamma28"). Empty for an empty name.
    static QString matrixOption(const QString &printed);
    static QString primariesOption(const QString &printed);
    static QString transferOption(const QString &printed);

    QString reader; // "mov,mp4,m4a,3gp,3g2,mj2", "image2", ...; empty when not told
    QList<Stream> streams;
};
