#include "PictureSeek.h"

#include "ChildProcess.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"

#include <QDebug>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// The first window searched for keyframes before the point; it doubles up to the file's start.
constexpr double firstWindowSeconds = 10.0;
// Keyframes tried as seek points, latest first.
constexpr int triedKeyframes = 3;
// The most an MPEG-4 frame without a picture (a VOP not coded) takes.
constexpr int emptyFrameBytes = 8;
// A time unit coarser than this rounds a seek's times noticeably.
constexpr double coarseTick = 0.001;

// Where the copy from `from` starts its picture, and its first packet's decoding time; -1 when
// it gives none. Nothing starts before the file: a time a rounding puts there is the start.
PictureSeek::Seek landing(const QString &path, double from, const std::function<bool()> &stop)
{
    QList<PictureSeek::Packet> first = PictureSeek::copiedPackets(path, from, -1, 3, stop);
    // Where a stream counts its times in frames (AVI), a point between two is rounded to one,
    // and so are the times after it: read from the frame before the point instead.
    if (const double tick = first.isEmpty() ? 0 : first.first().tick; tick > coarseTick) {
        const double onTick = std::floor(from / tick + 1e-6) * tick;
        if (from - onTick > 1e-6) {
            from = onTick;
            first = PictureSeek::copiedPackets(path, from, -1, 3, stop);
        }
    }
    if (first.isEmpty())
        return {from, -1};
    PictureSeek::Seek seek{from, std::max(first.first().time, 0.0),
                           std::max(first.first().decode, 0.0)};
    // Every frame of a stream in order shows as long after its decoding as the first one (an
    // MPEG-2 stream without B-frames a frame); B-frames show at once.
    const double delay = first.first().time - first.first().decode;
    for (const PictureSeek::Packet &packet : first.mid(1))
        seek.reordered = seek.reordered ||
                         std::abs(packet.time - packet.decode - delay) > PictureSeek::tolerance;
    return seek;
}
} // namespace

PictureSeek::Seek PictureSeek::seekPoint(const QString &path, double seconds, double near,
                                         const std::function<bool()> &stop)
{
    const Seek landed = landing(path, seconds, stop);
    const double direct = landed.picture;
    const bool before = direct >= 0 && direct <= seconds + tolerance;
    if (before && direct >= seconds - std::max(near, tolerance))
        return landed;
    for (double window = firstWindowSeconds;; window *= 2) {
        if (stop && stop())
            return landed;
        // The keyframes between where the seek lands and the point, or, where it lands after
        // the point or nowhere, those in a window before the point.
        const double from = before ? seconds : std::max(seconds - window, 0.0);
        const double length = seconds + tolerance - from;
        QList<double> keys;
        for (const Packet &packet : copiedPackets(path, from, length, -1, stop)) {
            if (packet.key && packet.time <= seconds + tolerance &&
                (!before || packet.time > direct + tolerance))
                keys.prepend(std::min(packet.time, packet.decode)); // a seek lands by decoding
        }
        // A seek to a keyframe may land on another one: then try the one before.
        for (int i = 0; i < std::min<int>(keys.size(), triedKeyframes); ++i) {
            const Seek seek = landing(path, keys[i], stop);
            const double at = seek.picture;
            if (at >= 0 && at <= seconds + tolerance && (!before || at > direct + tolerance))
                return seek;
        }
        if (before || !keys.isEmpty() || from <= 0)
            break;
    }
    if (!before)
        qDebug() << "画面关键帧没有找到" << path << seconds;
    return landed;
}

double PictureSeek::frameAt(const QString &path, const Seek &seek, double seconds,
                            const std::function<bool()> &stop)
{
    double at = -1;
    for (const Packet &packet :
         copiedPackets(path, seek.from, seconds + tolerance - seek.from, -1, stop)) {
        if (packet.time <= seconds + tolerance)
            at = std::max(at, packet.time);
    }
    return at;
}

QList<PictureSeek::Packet> PictureSeek::copiedPackets(const QString &path, double from,
                                                      double length, int count,
                                                      const std::function<bool()> &stop)
{
    // Packets of an MPEG-PS carry no presentation time but where one begins a frame: ffmpeg
    // makes them up from the decoding order, as the copy that follows does.
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-fflags", "+genpts"};
    double offset = from;
    if (from > 0) {
        args << "-ss" << FFMPEG_Strategy::secondsText(from);
    } else {
        args << FFMPEG_Strategy::fileStartOffset("1");
        offset = -1;
    }
    args << FFMPEG_Strategy::inputArguments(path);
    if (length >= 0) // an output option: it counts on the listing's time line
        args << "-t" << FFMPEG_Strategy::secondsText(std::max(from, 0.0) + length - offset);
    args << "-map"
         << "0:v:0"
         << "-c"
         << "copy";
    if (count >= 0)
        args << "-frames:v" << QString::number(count);
    args << "-f"
         << "framecrc"
         << "pipe:1";

    QProcess child;
    ChildProcess::dieWithParent(child);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(FFMPEG_Strategy::defaultFfmpegPath(), args);
    if (!child.waitForStarted(-1))
        return {};
    child.closeWriteChannel();
    QByteArray listing;
    const bool ended = ChildWait::sliced(child, -1, [&] {
        listing += child.readAllStandardOutput();
        child.readAllStandardError();
        return stop && stop();
    });
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    listing += child.readAllStandardOutput();
    return parseListing(listing, offset);
}

QList<PictureSeek::Packet> PictureSeek::parseListing(const QByteArray &listing, double offset)
{
    constexpr qint64 noTime = std::numeric_limits<qint64>::min();
    double timeBase = 0;
    QList<Packet> packets;
    for (const QByteArray &raw : listing.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("#tb 0:")) {
            const QList<QByteArray> ratio = line.mid(6).trimmed().split('/');
            if (ratio.size() == 2 && ratio[1].toLongLong() > 0)
                timeBase = double(ratio[0].toLongLong()) / double(ratio[1].toLongLong());
            continue;
        }
        if (line.isEmpty() || line.startsWith('#') || timeBase <= 0)
            continue;
        // stream, dts, pts, duration, size, crc, then F=0x<flags> when not just a keyframe
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 6 || fields[0].trimmed() != "0")
            continue;
        bool dtsOk = false, ptsOk = false;
        const qint64 dts = fields[1].trimmed().toLongLong(&dtsOk);
        const qint64 pts = fields[2].trimmed().toLongLong(&ptsOk);
        const qint64 stamp = ptsOk && pts != noTime ? pts : (dtsOk && dts != noTime ? dts : noTime);
        if (stamp == noTime)
            continue;
        const qint64 decode = dtsOk && dts != noTime ? dts : stamp;
        // A packet of a few bytes holds no picture: the empty frame that XviD packs beside
        // B-frames, which ffmpeg marks as key.
        bool key = fields[4].trimmed().toInt() > emptyFrameBytes;
        for (qsizetype i = 6; i < fields.size(); ++i) {
            const QByteArray field = fields[i].trimmed();
            if (field.startsWith("F=0x"))
                key = key && (field.mid(4).toUInt(nullptr, 16) & 1) != 0;
        }
        packets.append(
            {offset + double(stamp) * timeBase, key, offset + double(decode) * timeBase, timeBase});
    }
    return packets;
}
