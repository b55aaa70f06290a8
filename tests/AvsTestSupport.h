/*
 * Test helpers for the separation code. FakeLoader hands back whatever channels a test put in it
 * and records the path and range of each call. readWav turns a 16-bit PCM WAV file into
 * per-channel samples, so a test can compare what was written. tone builds a sine channel to feed
 * in. Channels is a list of channels, each a list of samples.
 */
#pragma once

#include "AVS_LoaderFile.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Helpers shared by the separation tests.
namespace AvsTestSupport {

using Channels = std::vector<std::vector<double>>;

// A loader that returns fixed channels and remembers what it was asked for.
class FakeLoader : public AVS_LoaderFile
{
public:
    // Counts the call and keeps its arguments before returning a copy of channels, so a test can
    // check both how often and with what range the loader was used.
    Channels loadFile(std::string path, int64_t startMs, int64_t endMs) override
    {
        ++calls;
        lastPath = path;
        lastStart = startMs;
        lastEnd = endMs;
        return channels;
    }

    Channels channels;
    int calls = 0;
    std::string lastPath;
    int64_t lastStart = -1;
    int64_t lastEnd = -1;
};

// The recording stand-in for ffmpeg (tools/fake_ffmpeg).
inline QString fakeFfmpegPath()
{
    return QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/fake_ffmpeg/fake-ffmpeg.sh";
}

// Reads a 16-bit PCM WAV file (any chunks before "data") into channels scaled by 1 / 32767.
inline bool readWav(const QString &path, Channels &channels, int *sampleRate = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // These read 4 and 2 bytes at a byte offset, in the host's byte order.
    auto u32 = [&](qsizetype at) {
        uint32_t v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    auto u16 = [&](qsizetype at) {
        uint16_t v;
        std::memcpy(&v, bytes.constData() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    int count = 0, bits = 0;
    // Walks the chunks from offset 12, each with a 4-byte id and a 4-byte size. "fmt " must come
    // before "data": while bits is still 0, the data chunk is refused.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            count = u16(body + 2);
            if (sampleRate)
                *sampleRate = int(u32(body + 4));
            bits = u16(body + 14);
        } else if (id == "data") {
            if (bits != 16 || count < 1)
                return false;
            // A data size larger than the file is cut to what is there. For example, stereo with
            // 8000 bytes gives 8000 / 4 = 2000 frames.
            const qsizetype frames = std::min<qsizetype>(size, bytes.size() - body) / (2 * count);
            channels.assign(count, std::vector<double>(frames));
            for (qsizetype i = 0; i < frames; ++i) {
                for (int c = 0; c < count; ++c) {
                    int16_t v;
                    std::memcpy(&v, bytes.constData() + body + 2 * (i * count + c), 2);
                    // 32767 gives exactly 1, and -32768 gives slightly below -1.
                    channels[c][i] = v / 32767.0;
                }
            }
            return true;
        }
        // A chunk body of odd size is followed by a pad byte, so size 5 moves on by 6. A file with
        // no "data" chunk ends in false.
        at = body + size + (size & 1);
    }
    return false;
}

// A sine tone.
inline std::vector<double> tone(size_t length, double frequency, double amplitude,
                                double sampleRate = 44100.0)
{
    std::vector<double> samples(length);
    // Sample i lies at time i / sampleRate. For example, 441 Hz at 44100 gives a period of 100
    // samples.
    for (size_t i = 0; i < length; ++i)
        samples[i] = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate);
    return samples;
}

} // namespace AvsTestSupport
