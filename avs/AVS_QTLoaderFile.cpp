#include "AVS_QTLoaderFile.h"

#include "DecodedRange.h"
#include "FfmpegAudioDecoder.h"
#include "GstSinkRanks.h"

#include <QAudioDecoder>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {
const char *const openFailure = "Failed to open audio file!";
const char *const interrupted = "Audio decoding was interrupted!";

// Sample index of a time in milliseconds (44.1 samples per ms, rounded down).
int64_t sampleAt(long long ms)
{
    return std::max<long long>(ms, 0) * AVS_QTLoaderFile::sampleRate / 1000;
}
} // namespace

std::vector<std::vector<double>> AVS_QTLoaderFile::loadFile(std::string path, int64_t startMs,
                                                            int64_t endMs)
{
    return decoderAudio(std::move(path), startMs, endMs);
}

std::vector<std::vector<double>> AVS_QTLoaderFile::decoderAudio(std::string path, long long startMs,
                                                                long long endMs)
{
    const QString file = QString::fromStdString(path);
    // A FIFO or a device would block the decoder in open() for ever.
    const QFileInfo input(file);
    if (input.exists() && !input.isFile()) {
        qDebug() << "Failed to open audio file" << input.filePath();
        throw std::runtime_error(openFailure);
    }
    const int64_t first = sampleAt(startMs);
    const int64_t last = sampleAt(endMs);
    std::vector<std::vector<double>> result;
    // ffmpeg first: it removes the encoder delay that the framework keeps (MP3, AAC in MP4),
    // so the stems line up with the source, and it seeks where the framework decodes the
    // whole file up to the range.
    Outcome outcome = FfmpegAudioDecoder::decode(
        file, first, last, [this] { return stopRequested(); }, result);
    if (outcome == Outcome::Failed) {
        qDebug() << "ffmpeg failed, decoding with QAudioDecoder" << file;
        outcome = decodeWithFramework(file, first, last, result);
    }
    // A stop that came while the decode was ending (ffmpeg or the framework may finish
    // before the stop is next looked at) still ends it: the task is being stopped.
    if (stopRequested())
        outcome = Outcome::Stopped;
    if (outcome == Outcome::Failed)
        throw std::runtime_error(openFailure);
    if (outcome == Outcome::Stopped)
        throw std::runtime_error(interrupted);

    const std::size_t frames = result.empty() ? 0 : result[0].size();
    qDebug() << " o122k" << frames * result.size() * 4 << 4 << frames * result.size();
    return result;
}

bool AVS_QTLoaderFile::stopRequested() const
{
    return (stopFlag && stopFlag->load()) || (abortFlag && abortFlag->load());
}

AVS_QTLoaderFile::Outcome
AVS_QTLoaderFile::decodeWithFramework(const QString &file, int64_t first, int64_t last,
                                      std::vector<std::vector<double>> &result)
{
    GstSinkRanks::keepQtSinksOutOfAutoplug();
    QObject owner; // deletes the decoder on every way out
    auto *decoder = new QAudioDecoder(&owner);
    decoder->setSource(QUrl::fromLocalFile(file));
    if (decoder->error() != QAudioDecoder::NoError) {
        qDebug() << "Failed to open audio file";
        return Outcome::Failed;
    }

    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(sampleRate);
    decoder->setAudioFormat(format);

    DecodedRange range(first, last, sampleRate);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleTimeoutMs);
    QTimer watch; // the stop flags, which nothing signals
    watch.setInterval(100);
    bool ended = false;
    bool failed = false;
    bool stopped = false;
    const auto finish = [&](bool failure) {
        failed = failed || failure;
        ended = true;
        loop.quit();
    };

    QObject::connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &loop,
                     [&](QAudioDecoder::Error error) {
                         if (ended)
                             return;
                         qDebug() << QString("QAudioDecoder::") +
                                         QMetaEnum::fromType<QAudioDecoder::Error>().valueToKey(
                                             error)
                                  << decoder->errorString();
                         finish(true);
                     });
    QObject::connect(decoder, &QAudioDecoder::finished, &loop, [&] { finish(false); });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        qDebug() << "QAudioDecoder: no data for" << idleTimeoutMs << "ms";
        finish(true);
    });
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!ended && stopRequested()) {
            stopped = true;
            finish(false);
        }
    });
    QObject::connect(decoder, &QAudioDecoder::bufferReady, &loop, [&] {
        if (ended || !decoder->bufferAvailable())
            return;
        idle.start();
        const QAudioBuffer buffer = decoder->read();
        if (!buffer.isValid())
            return;
        if (!range.add(buffer)) {
            qDebug() << "QAudioDecoder: unusable buffer format" << buffer.format();
            finish(true);
        } else if (range.done()) {
            finish(false);
        }
    });

    idle.start();
    watch.start();
    decoder->start();
    if (!ended && !stopRequested())
        loop.exec();
    idle.stop();
    watch.stop();
    decoder->stop();
    // The thread's loops were told to quit from outside (a shutdown), or a stop came: what came
    // so far is not the whole range.
    if (stopped || !ended)
        return Outcome::Stopped;
    if (failed)
        return Outcome::Failed;
    result = range.take();
    return Outcome::Decoded;
}
