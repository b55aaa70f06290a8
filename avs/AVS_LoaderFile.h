#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Source of audio: decodes the part of a file between two times into channels of doubles.
class AVS_LoaderFile
{
public:
    virtual ~AVS_LoaderFile() = default;
    // One vector per channel, all of one length, full scale +-1. Failures are exceptions.
    virtual std::vector<std::vector<double>> loadFile(std::string path, int64_t startMs,
                                                      int64_t endMs) = 0;

    // Read while a decode runs (not owned): once either is set, the decode ends with an
    // exception instead of a result.
    std::atomic<bool> *stopFlag = nullptr;
    std::atomic<bool> *abortFlag = nullptr;
};
