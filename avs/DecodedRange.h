#pragma once

#include <cstdint>
#include <vector>

class QAudioBuffer;

// Collects decoded buffers into channels of doubles, keeping exactly the samples [first, last)
// of the stream. Each buffer is placed by its start time and trimmed to the range; where no
// buffer lies (before the first one, in a gap) the range is silent.
class DecodedRange
{
public:
    DecodedRange(int64_t first, int64_t last, int sampleRate = 44100);

    // false when the buffer cannot be used: another sample rate, no channels, an unknown sample
    // format, or a channel count that differs from the buffers before it.
    bool add(const QAudioBuffer &buffer);
    // A buffer reached or passed the end of the range.
    bool done() const { return m_done; }
    // One vector per channel, all of one length; none when the stream ended before the range.
    std::vector<std::vector<double>> take() { return std::move(m_result); }

private:
    int64_t m_first;
    int64_t m_last;
    int m_sampleRate;
    int64_t m_next = -1; // stream position just after the previous buffer
    int m_channels = 0;
    bool m_done = false;
    std::vector<std::vector<double>> m_result;
};
