#pragma once

#include <atomic>
#include <complex>
#include <string>
#include <vector>

class TaskBasis;
class AVS_LoaderFile;
class AVS_SaveFileStrategy;

// The separation engine: runs one whole task on the calling thread. It reports through the
// task's state, progress, result text and output files, throws OperationCanceledException when
// it sees the stop flag and lets any other std::exception out.
class AVS_TaskProcessingStrategy
{
public:
    // Frame-major: [frame][bin], n_fft / 2 + 1 bins per frame.
    using Spectrogram = std::vector<std::vector<std::complex<double>>>;

    virtual ~AVS_TaskProcessingStrategy() = default;
    virtual void processTask(TaskBasis &task) = 0;
    // Kills the engine's running child processes at once; callable from any thread.
    virtual void killChildren() {}

    // Short-time Fourier transform with a symmetric Hann window; only whole frames are taken.
    Spectrogram stft_v2(const std::vector<double> &channel, int n_fft, int hop);
    // Windowed overlap-add divided by the summed window products, so an unchanged spectrogram
    // gives back its input; (frames - 1) * hop + n_fft samples.
    std::vector<double> istft_v2(const Spectrogram &spectrogram, int n_fft, int hop);
    // Scales the channel to a peak magnitude of 1 (an all-zero channel stays as it is).
    void normalization(std::vector<double> &channel);

    bool flag = true;
    int errorCode = 0;                     // 5: a model failed to load, 3: inference failed
    std::atomic<bool> *stopFlag = nullptr; // the owning page's stop flag
    std::string errorMessage;
    AVS_LoaderFile *loader = nullptr;      // not owned
    AVS_SaveFileStrategy *saver = nullptr; // not owned
};
