/*
 * Holds channels of double samples and writes them as 16-bit PCM WAV. setBuffer replaces the
 * channels, cutting or padding each one to the first channel's length. saveWave checks that the
 * header's 32-bit sizes can hold the audio, builds the whole file in memory (a 44-byte header,
 * then frames of interleaved little-endian samples) and passes it to writeFileBytes, which writes
 * it in one call and deletes the file if anything fails.
 */
#include "WavFileWriter.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

WavFileWriter::WavFileWriter()
    : samples(1)
{
}

bool WavFileWriter::setBuffer(const std::vector<std::vector<double>> &channels)
{
    // An empty input returns false and leaves the existing samples unchanged.
    if (channels.empty())
        return false;
    const std::size_t ns = channels[0].size();
    samples.assign(channels.size(), {});
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const auto &source = channels[c];
        // A longer channel is cut to the first channel's length, and a shorter one is padded with
        // zeros on the next line.
        const std::size_t copied = std::min(ns, source.size());
        samples[c].assign(source.begin(), source.begin() + copied);
        samples[c].resize(ns, 0.0);
    }
    return true;
}

int16_t WavFileWriter::toPcm16(double sample)
{
    // NaN would pass both comparisons below unchanged, so it is caught first.
    if (std::isnan(sample))
        return 0;
    const double clamped = sample > 1.0 ? 1.0 : (sample < -1.0 ? -1.0 : sample);
    // Example: 0.5 gives 16383.5, which truncates to 16383. The value -1 gives -32767, so -32768
    // is never produced.
    return static_cast<int16_t>(clamped * 32767.0);
}

bool WavFileWriter::saveWave(const std::string &path)
{
    const uint64_t nc = samples.size();
    const uint64_t ns = nc ? samples[0].size() : 0;
    // Two bytes per channel for each frame: stereo at 44100 Hz gives blockSize 4 and byteRate
    // 176400.
    const uint64_t blockSize = nc * 2;
    const uint64_t dataSize = blockSize * ns;
    const uint64_t byteRate = static_cast<uint64_t>(sampleRate) * blockSize;
    // Checked before the byte buffer is reserved, so an oversize request allocates nothing.
    if (!fitsRiffLimits(nc, ns, sampleRate)) {
        if (logErrors)
            std::cout << "WAV: the audio does not fit a WAV file" << std::endl;
        return false;
    }

    const auto le = Endianness::LittleEndian;
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataSize);
    appendTag(bytes, "RIFF");
    // The RIFF size counts everything after its own 8-byte header: 36 header bytes plus the data.
    appendInt32(bytes, static_cast<uint32_t>(dataSize + 36), le);
    appendTag(bytes, "WAVE");
    appendTag(bytes, "fmt ");
    // The fmt chunk is 16 bytes long with format tag 1 (PCM); the bits per sample written below is
    // 16, matching toPcm16.
    appendInt32(bytes, 16, le);
    appendInt16(bytes, 1, le);
    appendInt16(bytes, static_cast<uint16_t>(nc), le);
    appendInt32(bytes, static_cast<uint32_t>(sampleRate), le);
    appendInt32(bytes, static_cast<uint32_t>(byteRate), le);
    appendInt16(bytes, static_cast<uint16_t>(blockSize), le);
    appendInt16(bytes, 16, le);
    appendTag(bytes, "data");
    appendInt32(bytes, static_cast<uint32_t>(dataSize), le);
    // The samples go straight into place, little-endian, frame by frame. A channel shorter
    // than the first ends in silence (the bytes are zero).
    const std::size_t header = bytes.size();
    bytes.resize(header + dataSize);
    for (uint64_t c = 0; c < nc; ++c) {
        const double *channel = samples[c].data();
        const uint64_t count = std::min<uint64_t>(ns, samples[c].size());
        // Channel c starts at byte 2 * c of the first frame and moves a whole block per frame; for
        // stereo, channel 1's frame 2 is at header + 2 + 8.
        uint8_t *out = bytes.data() + header + 2 * c;
        for (uint64_t i = 0; i < count; ++i, out += blockSize) {
            // The cast to uint16_t keeps the two's-complement bits, which are stored low byte
            // first.
            const auto value = static_cast<uint16_t>(toPcm16(channel[i]));
            out[0] = static_cast<uint8_t>(value);
            out[1] = static_cast<uint8_t>(value >> 8);
        }
    }
    return writeFileBytes(bytes, path);
}

bool WavFileWriter::fitsRiffLimits(uint64_t channels, uint64_t frames, int sampleRate)
{
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    // Fewer than 0x8000 channels keeps blockSize within the 16-bit block-align field (at most
    // 65534 bytes).
    if (channels > 0x7fff || sampleRate <= 0 || frames > limit)
        return false;
    const uint64_t blockSize = channels * 2;
    return static_cast<uint64_t>(sampleRate) * blockSize <= limit &&
           blockSize * frames + 36 <= limit;
}

void WavFileWriter::appendTag(std::vector<uint8_t> &bytes, const std::string &tag)
{
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

void WavFileWriter::appendInt32(std::vector<uint8_t> &bytes, uint32_t value, Endianness order)
{
    for (int i = 0; i < 4; ++i) {
        // Example: 0x12345678 is stored as 78 56 34 12 in little-endian order and as 12 34 56 78
        // in big-endian order.
        const int shift = order == Endianness::LittleEndian ? 8 * i : 8 * (3 - i);
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void WavFileWriter::appendInt16(std::vector<uint8_t> &bytes, uint16_t value, Endianness order)
{
    for (int i = 0; i < 2; ++i) {
        const int shift = order == Endianness::LittleEndian ? 8 * i : 8 * (1 - i);
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

bool WavFileWriter::writeFileBytes(const std::vector<uint8_t> &bytes, const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    const char *data = reinterpret_cast<const char *>(bytes.data());
    // A short write or a failed flush counts as failure; error() is checked after close so that an
    // error on closing is caught too.
    bool ok = file.write(data, size) == size && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        file.remove();
    return ok;
}
