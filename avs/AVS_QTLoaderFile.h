#pragma once

#include "AVS_LoaderFile.h"
#include "FfmpegAudioDecoder.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Decodes a range of an audio or video file to 32-bit float stereo at 44100 Hz through ffmpeg
// (FfmpegAudioDecoder), on the calling thread. A file ffmpeg cannot read (or an ffmpeg that
// does not start) is decoded with the multimedia framework's decoder instead, with the same
// range; the thread must then be able to run an event loop. A file neither reads throws
// std::runtime_error("Failed to open audio file!"); a stop flag set before or during the decode
// (or, in the framework's decode, a quit of the thread's loops) ends it with
// std::runtime_error("Audio decoding was interrupted!"), however fast the decode.
class AVS_QTLoaderFile : public AVS_LoaderFile
{
public:
    static constexpr int sampleRate = 44100;
    // The decode is abandoned when the decoder delivers nothing for this long.
    static constexpr int idleTimeoutMs = 30000;

    std::vector<std::vector<double>> loadFile(std::string path, int64_t startMs,
                                              int64_t endMs) override;
    // The samples from startMs up to endMs, one vector per channel; no channels when the range
    // holds no audio.
    std::vector<std::vector<double>> decoderAudio(std::string path, long long startMs,
                                                  long long endMs);

private:
    using Outcome = FfmpegAudioDecoder::Outcome;

    // The samples [first, last) through the multimedia framework.
    Outcome decodeWithFramework(const QString &file, int64_t first, int64_t last,
                                std::vector<std::vector<double>> &result);
    bool stopRequested() const;
};
