#include "FfmpegAudioDecoder.h"

#include "ChildProcess.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"
#include "LargeBuffers.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {
constexpr qsizetype frameBytes = 2 * sizeof(float);
constexpr qsizetype blockFrames = 16384;
constexpr qsizetype keptErrorBytes = 4096;
} // namespace

int64_t FfmpegAudioDecoder::readFrom(const QString &path, int64_t first)
{
    // AVI times its sound by bytes: a seek into an MP3 there lands up to 20 ms off the samples
    // that a decode from the start gives, and players play it from the start.
    if (QFileInfo(path).suffix().compare("avi", Qt::CaseInsensitive) == 0)
        return 0;
    // A whole second is a whole number of samples at any rate: a resampled source (Opus at
    // 48 kHz) then meets the output samples where a decode from the start does.
    return std::max<int64_t>(first - prerollSamples, 0) / sampleRate * sampleRate;
}

QStringList FfmpegAudioDecoder::arguments(const QString &path, int64_t first, int64_t last)
{
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error"};
    // The filter puts the samples at their time in the file: silence before a sound stream that
    // starts after the file does (or after the seek point), and in gaps of more than 0.1 s
    // inside it.
    QString filters = "aresample=async=1:first_pts=0";
    const int64_t from = readFrom(path, first);
    if (from > 0) {
        // An input seek is exact for ffmpeg: it decodes from before the point and drops the
        // rest. Timestamps then count from the point, in file time.
        args << "-ss" << QString::number(double(from) / sampleRate, 'f', 6);
    } else {
        // The sound is read alone: keep the file's start, and take the offset off in the filter.
        args << FFMPEG_Strategy::fileStartOffset("1");
        filters.prepend("asetpts=PTS-1/TB,");
    }
    // The slack covers the rounding of both times; decode() keeps exactly the range.
    const double seconds = double(std::max<int64_t>(last - from, 0)) / sampleRate + 0.1;
    args << FFMPEG_Strategy::inputArguments(path) << "-t" << QString::number(seconds, 'f', 6)
         << "-map"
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
    // The decoder settles in the samples before first; they are read and dropped.
    const int64_t skip = first - readFrom(path, first);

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
    std::vector<float> block(std::size_t(blockFrames) * 2);
    int64_t read = 0;   // frames read from the pipe
    int64_t frames = 0; // frames of the range kept
    QByteArray errors;
    // Whole frames go straight from the pipe into the channels as they come; frames outside the
    // range are dropped, so the range is never held twice.
    const auto take = [&] {
        for (;;) {
            const qint64 count = std::min<qint64>(child.bytesAvailable() / frameBytes, blockFrames);
            if (count <= 0)
                break;
            child.read(reinterpret_cast<char *>(block.data()), count * frameBytes);
            const int64_t from = std::max<int64_t>(skip - read, 0);
            const int64_t to = std::min<int64_t>(count, skip + wanted - read);
            if (to > from) {
                for (auto &channel : result)
                    LargeBuffers::grow(channel, std::size_t(frames + to - from));
                for (int64_t i = from; i < to; ++i, ++frames) {
                    result[0][std::size_t(frames)] = block[std::size_t(2 * i)];
                    result[1][std::size_t(frames)] = block[std::size_t(2 * i + 1)];
                }
            }
            read += count;
        }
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
