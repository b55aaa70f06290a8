#include "DecodedRange.h"

#include "LargeBuffers.h"

#include <QAudioBuffer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

DecodedRange::DecodedRange(int64_t first, int64_t last, int sampleRate)
    : m_first(first)
    , m_last(std::max(first, last))
    , m_sampleRate(sampleRate)
{
}

bool DecodedRange::add(const QAudioBuffer &buffer)
{
    const QAudioFormat format = buffer.format();
    const int channels = format.channelCount();
    if (format.sampleRate() != m_sampleRate || channels < 1 ||
        format.sampleFormat() == QAudioFormat::Unknown || (m_channels && channels != m_channels))
        return false;
    const int64_t frames = buffer.frameCount();

    // Place the buffer by its start time; a stamp within a millisecond of the previous buffer's
    // end is rounding, and the stream is taken as continuous there.
    int64_t pos = m_next >= 0 ? m_next : 0;
    if (buffer.startTime() >= 0) {
        const int64_t stamped = std::llround(buffer.startTime() * (m_sampleRate / 1e6));
        if (m_next < 0 || std::llabs(stamped - m_next) > m_sampleRate / 1000)
            pos = stamped;
    }
    m_next = pos + frames;
    if (pos >= m_last) {
        m_done = true;
        // The sound goes on after the range: what of the range no buffer covered (all of it
        // when the sound starts after the range) is silence.
        if (m_first < m_last) {
            if (!m_channels) {
                m_channels = channels;
                m_result.assign(channels, {});
            }
            for (auto &channel : m_result)
                LargeBuffers::grow(channel, std::size_t(m_last - m_first));
        }
        return true;
    }

    const int64_t from = std::max(m_first, pos);
    const int64_t to = std::min(m_last, pos + frames);
    if (from >= to)
        return true;
    if (!m_channels) {
        m_channels = channels;
        m_result.assign(channels, {});
    }
    // A gap in the stream stays silent.
    for (auto &channel : m_result)
        LargeBuffers::grow(channel, std::size_t(to - m_first));

    // Deinterleave straight into the channels.
    const char *bytes = buffer.constData<char>();
    const bool isFloat = format.sampleFormat() == QAudioFormat::Float;
    const int bytesPerSample = format.bytesPerSample();
    for (int64_t i = from; i < to; ++i) {
        const int64_t frame = i - pos;
        for (int c = 0; c < channels; ++c) {
            const int64_t sample = frame * channels + c;
            m_result[c][i - m_first] =
                isFloat ? double(reinterpret_cast<const float *>(bytes)[sample])
                        : double(format.normalizedSampleValue(bytes + sample * bytesPerSample));
        }
    }
    if (to >= m_last)
        m_done = true;
    return true;
}
