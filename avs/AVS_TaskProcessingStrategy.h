#pragma once

#include "TaskProcessingStrategy.h"

#include <complex>
#include <vector>

class AVS_LoaderFile;
class AVS_SaveFileStrategy;

// The separation engine's interface: the common one, plus the transforms the engine is built
// on and its loader and saver. Any failure other than a stop may leave as a std::exception.
// errorCode: 5 a model failed to load, 3 inference failed.
class AVS_TaskProcessingStrategy : public TaskProcessingStrategy
{
public:
    // Frame-major: [frame][bin], n_fft / 2 + 1 bins per frame.
    using Spectrogram = std::vector<std::vector<std::complex<double>>>;

    // Short-time Fourier transform with a symmetric Hann window; only whole frames are taken.
    Spectrogram stft_v2(const std::vector<double> &channel, int n_fft, int hop);
    // Windowed overlap-add divided by the summed window products, so an unchanged spectrogram
    // gives back its input; (frames - 1) * hop + n_fft samples.
    std::vector<double> istft_v2(const Spectrogram &spectrogram, int n_fft, int hop);
    // Scales the channel to a peak magnitude of 1 (an all-zero channel stays as it is).
    void normalization(std::vector<double> &channel);

    AVS_LoaderFile *loader = nullptr;      // not owned
    AVS_SaveFileStrategy *saver = nullptr; // not owned
};
