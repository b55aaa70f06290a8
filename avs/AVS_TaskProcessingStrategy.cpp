/*
 * Implements the transforms on top of StftPlan. stft_v2 runs the plan forward on each whole frame.
 * istft_v2 overlap-adds frames and divides by the summed window products. normalization scales a
 * channel to a unit peak.
 */
#include "AVS_TaskProcessingStrategy.h"

#include "StftPlan.h"

#include <cmath>
#include <stdexcept>

AVS_TaskProcessingStrategy::Spectrogram
AVS_TaskProcessingStrategy::stft_v2(const std::vector<double> &channel, int n_fft, int hop)
{
    // Frame f starts at sample f * hop; only whole frames count. For example, 4096 samples with
    // n_fft 1024 and hop 512 give 7 frames, the last starting at 3072.
    const int frames = StftPlan::frameCount(channel.size(), n_fft, hop);
    StftPlan plan(n_fft, hop);
    Spectrogram result(frames, std::vector<std::complex<double>>(plan.bins()));
    for (int f = 0; f < frames; ++f)
        plan.forward(channel.data() + static_cast<std::size_t>(f) * hop, 1, result[f].data());
    return result;
}

std::vector<double> AVS_TaskProcessingStrategy::istft_v2(const Spectrogram &spectrogram, int n_fft,
                                                         int hop)
{
    StftPlan plan(n_fft, hop);
    for (const auto &frame : spectrogram) {
        // Every frame is checked before anything is allocated or written; frames with extra bins
        // pass.
        if (frame.size() < static_cast<std::size_t>(plan.bins()))
            throw std::invalid_argument("istft: a frame holds fewer than n_fft / 2 + 1 bins");
    }
    const int frames = static_cast<int>(spectrogram.size());
    // For example, 7 frames with n_fft 1024 and hop 512 give 6 * 512 + 1024 = 4096 samples.
    const std::size_t length = StftPlan::outputLength(frames, n_fft, hop);
    std::vector<double> result(length, 0.0);
    std::vector<double> windowSum(length, 0.0);
    for (int f = 0; f < frames; ++f) {
        const std::size_t at = static_cast<std::size_t>(f) * hop;
        plan.overlapAdd(spectrogram[f].data(), 1, result.data() + at, windowSum.data() + at);
    }
    StftPlan::normalise(result.data(), windowSum.data(), length);
    return result;
}

void AVS_TaskProcessingStrategy::normalization(std::vector<double> &channel)
{
    double peak = 0.0;
    for (double x : channel) {
        const double magnitude = std::abs(x);
        if (magnitude > peak) // a NaN never compares greater
            peak = magnitude;
    }
    // An all-zero channel is divided by 1 and so stays unchanged. For example, {0.5, -2} has a
    // peak of 2 and becomes {0.25, -1}.
    const double divisor = peak > 0.0 ? peak : 1.0;
    for (double &x : channel)
        x /= divisor;
}
