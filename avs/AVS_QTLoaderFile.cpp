#include "AVS_QTLoaderFile.h"

#include "DecodedRange.h"
#include "GstSinkRanks.h"

#include <QAudioDecoder>
#include <QDebug>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {
const char *const openFailure = "Failed to open audio file!";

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
    GstSinkRanks::keepQtSinksOutOfAutoplug();
    QObject owner; // deletes the decoder on every way out
    auto *decoder = new QAudioDecoder(&owner);
    decoder->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (decoder->error() != QAudioDecoder::NoError) {
        qDebug() << "Failed to open audio file";
        throw std::runtime_error(openFailure);
    }

    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(2);
    format.setSampleRate(sampleRate);
    decoder->setAudioFormat(format);

    DecodedRange range(sampleAt(startMs), sampleAt(endMs), sampleRate);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleTimeoutMs);
    bool ended = false;
    bool failed = false;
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
    decoder->start();
    if (!ended)
        loop.exec();
    idle.stop();
    decoder->stop();
    if (failed)
        throw std::runtime_error(openFailure);

    auto result = range.take();
    const std::size_t frames = result.empty() ? 0 : result[0].size();
    qDebug() << " o122k" << frames * result.size() * 4 << 4 << frames * result.size();
    return result;
}
