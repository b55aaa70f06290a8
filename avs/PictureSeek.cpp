#include "PictureSeek.h"

#include "ChildProcess.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"

#include <QDebug>
#include <QProcess>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
// The first window searched for keyframes before the point; it doubles up to the file's start.
constexpr double firstWindowSeconds = 10.0;
// Keyframes tried as seek points, latest first.
constexpr int triedKeyframes = 3;

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 6);
}

// Where the copy from `from` starts its picture; -1 when it gives none.
double landing(const QString &path, double from, const std::function<bool()> &stop)
{
    const QList<PictureSeek::Packet> first = PictureSeek::copiedPackets(path, from, -1, 1, stop);
    return first.isEmpty() ? -1 : first.first().time;
}
} // namespace

PictureSeek::Seek PictureSeek::seekPoint(const QString &path, double seconds,
                                         const std::function<bool()> &stop)
{
    const double direct = landing(path, seconds, stop);
    if (direct < 0 || direct <= seconds + tolerance)
        return {seconds, direct};
    for (double window = firstWindowSeconds;; window *= 2) {
        if (stop && stop())
            return {seconds, direct};
        const double from = std::max(seconds - window, 0.0);
        QList<double> keys;
        for (const Packet &packet :
             copiedPackets(path, from, seconds + tolerance - from, -1, stop)) {
            if (packet.key && packet.time <= seconds + tolerance)
                keys.prepend(packet.time);
        }
        // A seek to a keyframe may land after it too (on the next one): then try the one before.
        for (int i = 0; i < std::min<int>(keys.size(), triedKeyframes); ++i) {
            const double at = landing(path, keys[i], stop);
            if (at >= 0 && at <= seconds + tolerance)
                return {keys[i], at};
        }
        if (!keys.isEmpty() || from <= 0)
            break;
    }
    qDebug() << "画面关键帧没有找到" << path << seconds;
    return {seconds, direct};
}

QList<PictureSeek::Packet> PictureSeek::copiedPackets(const QString &path, double from,
                                                      double length, int count,
                                                      const std::function<bool()> &stop)
{
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error"};
    double offset = from;
    if (from > 0) {
        args << "-ss" << secondsText(from);
    } else {
        args << FFMPEG_Strategy::fileStartOffset("1");
        offset = -1;
    }
    args << FFMPEG_Strategy::inputArguments(path);
    if (length >= 0) // an output option: it counts on the listing's time line
        args << "-t" << secondsText(std::max(from, 0.0) + length - offset);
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
        bool key = true;
        for (qsizetype i = 6; i < fields.size(); ++i) {
            const QByteArray field = fields[i].trimmed();
            if (field.startsWith("F=0x"))
                key = (field.mid(4).toUInt(nullptr, 16) & 1) != 0;
        }
        packets.append({offset + double(stamp) * timeBase, key});
    }
    return packets;
}
