#pragma once

#include "StftPlan.h"

#include <complex>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <vector>

// The short-time transforms of a pair of channels, one chunk of frames at a time: forward into
// two chunk spectrograms, overlap-add back into the pair's output, and the division by the summed
// squared window at the end. The results equal those of whole-spectrogram transforms of the
// padded channels up to rounding. Each chunk's frames are split into slices that run on threads
// of their own.
//
// The channels are read with silence before and after them, so that every one of their samples
// lies under the full number of frames: near a frame sequence's ends the summed window falls
// towards 0, and dividing by it there would magnify whatever a model changes in those frames.
class AVS_PairTransforms
{
public:
    // A channel to read; samples past length count as silence.
    struct Channel
    {
        const double *data = nullptr;
        std::size_t length = 0;
    };

    // Where a range of samples lies in its padded signal.
    struct Padding
    {
        std::size_t lead = 0;   // silent samples before the range: n_fft - hop
        int frames = 0;         // frames over the padded signal
        std::size_t padded = 0; // samples those frames span: lead, the range, silence after it
    };
    // std::length_error when the frames do not fit an int.
    static Padding padding(std::size_t length, int nFft, int hop);

    // length: the samples of each channel; chunkFrames: the most frames of one chunk.
    AVS_PairTransforms(int nFft, int hop, int chunkFrames, std::size_t length);

    int bins() const { return m_bins; }
    int frames() const { return m_layout.frames; }
    // Samples of each output: all frames of the padded signal.
    std::size_t paddedLength() const { return m_layout.padded; }
    // Bins of frame t of the chunk in hand, channel 0 or 1.
    std::complex<double> *frame(int channel, int t)
    {
        return m_spectra[channel].data() + std::size_t(t) * m_bins;
    }

    // Forward transforms of frames [offset, offset + count) of both channels.
    void forward(Channel left, Channel right, int offset, int count);
    // Adds the chunk's frames back into both outputs, which hold paddedLength() samples.
    void overlapAdd(int offset, int count, double *left, double *right);
    // Divides the range's samples of both outputs by the squared window summed over the frames
    // that cover them, and cuts the outputs to the range.
    void finish(std::vector<double> &left, std::vector<double> &right);

    // Threads for one channel's share of the work.
    static int threadsPerChannel();
    // Runs fn(0) ... fn(n - 1), fn(0) on this thread and the others on threads of their own; all
    // have ended when it returns, and the first exception is passed on.
    template<typename Fn> static void parallelFor(int n, Fn fn);

private:
    // Frames [begin, end) of slice `slice` of a chunk of count frames.
    void sliceOf(int slice, int count, int &begin, int &end) const;

    int m_nFft;
    int m_hop;
    int m_bins;
    std::size_t m_length;
    Padding m_layout;
    int m_slices;
    int m_minSlice;                                 // frames that keep slices two apart apart
    std::vector<std::unique_ptr<StftPlan>> m_plans; // plan 2 * slice + channel
    std::vector<std::complex<double>> m_spectra[2];
    std::vector<std::vector<double>> m_tails; // zero-padded copies of a channel's ends
};

template<typename Fn> void AVS_PairTransforms::parallelFor(int n, Fn fn)
{
    std::vector<std::future<void>> others;
    for (int i = 1; i < n; ++i)
        others.push_back(std::async(std::launch::async, fn, i));
    std::exception_ptr failure;
    try {
        if (n > 0)
            fn(0);
    } catch (...) {
        failure = std::current_exception();
    }
    for (auto &other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
