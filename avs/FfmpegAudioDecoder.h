#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Decodes a range of a file through an ffmpeg child process: 32-bit float stereo at 44100 Hz
// on its standard output, read while it runs (no temporary file). The samples are those of
// ffmpeg's decode of the whole file (encoder delay removed, as the file's header or edit list
// says), found by a seek: a range costs the same wherever it lies in the file.
class FfmpegAudioDecoder
{
public:
    enum class Outcome { Decoded, Failed, Stopped };

    static constexpr int sampleRate = 44100;
    // Read before the range and dropped: after a seek, a decoder needs a few frames before its
    // samples equal those of a decode from the file's start.
    static constexpr int64_t prerollSamples = sampleRate / 2;

    // The stereo samples [first, last) of the file's first sound stream, counted at 44100 Hz
    // from the start of the file (its earliest stream), so that they line up with the picture
    // of a video: silence where the sound has not begun yet; fewer samples when the sound ends
    // earlier, none when it ends before first. stop is read between the wait's slices; when it
    // returns true the child is killed and the outcome is Stopped. Failed when ffmpeg cannot
    // start, cannot read the file or finds no sound stream in it.
    static Outcome decode(const QString &path, int64_t first, int64_t last,
                          const std::function<bool()> &stop,
                          std::vector<std::vector<double>> &channels);
    // The ffmpeg arguments for that range: an exact seek to sample readFrom(path, first), a
    // little more than the rest of the range, which decode() then cuts to the range, and a
    // filter that keeps the samples in file time.
    static QStringList arguments(const QString &path, int64_t first, int64_t last);
    // Where the decode of a range from first starts: the whole second at or before
    // prerollSamples earlier, or the file's start (always for an AVI file).
    static int64_t readFrom(const QString &path, int64_t first);
};
