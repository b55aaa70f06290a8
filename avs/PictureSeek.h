#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Where to seek a video so that a copy of its picture (no re-encoding) starts at the keyframe at
// or before a point. ffmpeg's input seek lands on such a keyframe in containers with an index
// (MP4, Matroska); in MPEG-TS and MPEG-PS it lands on the keyframe after the point. Times are
// seconds of file time (from the file's earliest stream), as the audio loader counts them.
class PictureSeek
{
public:
    // How far after the point a picture may start and still count as starting there.
    static constexpr double tolerance = 0.001;

    struct Seek
    {
        double from;            // the input seek point
        double picture;         // where the copied picture starts from there; -1 when not known
        double decode = -1;     // the decoding time of its first packet; -1 when not known
        bool reordered = false; // frames come out in another order than they go in (B-frames)
    };
    // The time of the last frame at or before `seconds` that a copy from the seek shows; -1
    // when there is none.
    static double frameAt(const QString &path, const Seek &seek, double seconds,
                          const std::function<bool()> &stop);
    // The input seek for a copy of the first picture stream that starts at a keyframe at or
    // before `seconds`: `seconds` itself when ffmpeg's seek there lands at most `near` seconds
    // before it, else the latest keyframe before the point from which a seek lands later (an
    // MPEG-PS seek may land a keyframe or more early; an MPEG-TS seek lands after the point or,
    // with no keyframe after it, nowhere). `seconds` and where its seek lands (-1: nowhere)
    // when no such keyframe is found (the picture starts after the point, there is no picture,
    // ffmpeg fails) or stop() returns true.
    static Seek seekPoint(const QString &path, double seconds, double near,
                          const std::function<bool()> &stop);

    struct Packet
    {
        double time; // presentation time, or the decoding time where the file gives none
        bool key;
        double decode = -1; // decoding time, or the presentation time where the file gives none
        double tick = 0;    // the unit of the stream's times
    };
    // The picture packets that a copy from `from` gives (ffmpeg drops those before the first
    // keyframe it reaches): from the file's start when `from` is 0, for `length` seconds (all
    // when negative) and at most `count` of them (all when negative).
    static QList<Packet> copiedPackets(const QString &path, double from, double length, int count,
                                       const std::function<bool()> &stop);
    // The packets of ffmpeg's framecrc listing of one stream, at file time `offset` + their time.
    static QList<Packet> parseListing(const QByteArray &listing, double offset);
};
