#include "FfmpegAudioDecoder.h"

#include "ChildProcess.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"
#include "LargeBuffers.h"

#include <QDebug>
#include <QProcess>

#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype frameBytes = 2 * sizeof(float);
constexpr qsizetype keptErrorBytes = 4096;
} // namespace

QStringList FfmpegAudioDecoder::arguments(const QString &path, int64_t first, int64_t last)
{
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error"};
    // The filter puts the samples at their time in the file: silence before a sound stream that
    // starts after the file does (or after first), and in gaps of more than 0.1 s inside it.
    QString filters = "aresample=async=1:first_pts=0";
    if (first > 0) {
        // An input seek is exact for ffmpeg: it decodes from before the point and drops the
        // rest. Timestamps then count from first, in file time.
        args << "-ss" << QString::number(double(first) / sampleRate, 'f', 6);
    } else {
        // The sound is read alone: keep the file's start, and take the offset off in the filter.
        args << FFMPEG_Strategy::fileStartOffset("1");
        filters.prepend("asetpts=PTS-1/TB,");
    }
    // The slack covers the rounding of both times; decode() keeps exactly the range.
    const double seconds = double(std::max<int64_t>(last - first, 0)) / sampleRate + 0.1;
    args << "-i" << path << "-t" << QString::number(seconds, 'f', 6) << "-map"
         << "0:a:0"
         << "-af" << filters << "-ac"
         << "2"
         << "-ar" << QString::number(sampleRate) << "-f"
         << "f32le"
         << "pipe:1";
    return args;
}

FfmpegAudioDecoder::Outcome FfmpegAudioDecoder::decode(const QString &path, int64_t first,
                                                       int64_t last,
                                                       const std::function<bool()> &stop,
                                                       std::vector<std::vector<double>> &channels)
{
    channels.clear();
    if (last <= first)
        return Outcome::Decoded;
    const int64_t wanted = last - first;

    QProcess child;
    ChildProcess::dieWithParent(child);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(FFMPEG_Strategy::defaultFfmpegPath(), arguments(path, first, last));
    if (!child.waitForStarted(-1)) {
        qDebug() << "ffmpeg解码不能启动" << child.errorString();
        return Outcome::Failed;
    }
    child.closeWriteChannel();

    std::vector<std::vector<double>> result(2);
    int64_t frames = 0;
    QByteArray pending;
    QByteArray errors;
    // Whole frames go straight into the channels as they come; frames past the range are
    // dropped, so the pipe never holds the range twice.
    const auto take = [&] {
        pending += child.readAllStandardOutput();
        const qsizetype whole = pending.size() / frameBytes;
        const int64_t count = std::min<int64_t>(whole, wanted - frames);
        if (count > 0) {
            for (auto &channel : result)
                LargeBuffers::grow(channel, std::size_t(frames + count));
            const char *bytes = pending.constData();
            for (int64_t i = 0; i < count; ++i) {
                float pair[2];
                std::memcpy(pair, bytes + i * frameBytes, frameBytes);
                result[0][std::size_t(frames + i)] = pair[0];
                result[1][std::size_t(frames + i)] = pair[1];
            }
            frames += count;
        }
        pending.remove(0, whole * frameBytes);
        errors += child.readAllStandardError();
        if (errors.size() > keptErrorBytes)
            errors.remove(0, errors.size() - keptErrorBytes);
    };
    const bool ended = ChildWait::sliced(child, -1, [&] {
        take();
        return stop && stop();
    });
    take();

    if (!ended) {
        qDebug() << "ffmpeg解码停止" << path;
        return Outcome::Stopped;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qDebug() << "ffmpeg解码失败" << child.exitCode() << errors;
        return Outcome::Failed;
    }
    if (frames > 0)
        channels = std::move(result);
    qDebug() << "ffmpeg解码" << path << frames;
    return Outcome::Decoded;
}
