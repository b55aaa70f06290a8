#pragma once

#include "AVS_LoaderFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes a range of an audio or video file to 32-bit float stereo at 44100 Hz with the
// multimedia framework's decoder, on the calling thread (which must be able to run an event
// loop). Every failure throws std::runtime_error("Failed to open audio file!").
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
};
