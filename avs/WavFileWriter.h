#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keeps channels of double samples and writes them as a 16-bit PCM RIFF/WAVE file.
class WavFileWriter
{
public:
    enum class Endianness { LittleEndian, BigEndian };

    WavFileWriter();

    // false without channels (the writer keeps what it had); otherwise copies the first
    // channel's length of samples from every channel (a shorter one is padded with silence).
    bool setBuffer(const std::vector<std::vector<double>> &channels);
    // true when the whole file was written. Refuses sizes the 32-bit RIFF header cannot hold.
    // Every channel is written with the first one's length, a shorter one padded with silence.
    bool saveWave(const std::string &path);

    static void appendTag(std::vector<uint8_t> &bytes, const std::string &tag);
    static void appendInt32(std::vector<uint8_t> &bytes, uint32_t value, Endianness order);
    static void appendInt16(std::vector<uint8_t> &bytes, uint16_t value, Endianness order);
    // Creates or truncates the file; a partly written file is removed.
    static bool writeFileBytes(const std::vector<uint8_t> &bytes, const std::string &path);

    // Whether the header's 32-bit sizes can describe the audio.
    static bool fitsRiffLimits(uint64_t channels, uint64_t frames, int sampleRate);
    // Clamped to [-1, 1] and scaled by 32767, truncated toward zero; NaN becomes 0.
    static int16_t toPcm16(double sample);

    std::vector<std::vector<double>> samples;
    std::string extraText;
    int format = 1;
    int sampleRate = 44100;
    int bitDepth = 16;
    bool logErrors = true;
};
