#include "AVS_PairTransforms.h"

#include <algorithm>
#include <thread>

AVS_PairTransforms::AVS_PairTransforms(int nFft, int hop, int chunkFrames, int frames)
    : m_nFft(nFft)
    , m_hop(hop)
    , m_bins(nFft / 2 + 1)
    , m_frames(frames)
    // A slice spans at least n_fft samples of hops, so slices two apart never overlap.
    , m_minSlice((nFft + hop - 1) / hop + 1)
{
    m_slices = std::max(1, std::min(threadsPerChannel(), chunkFrames / m_minSlice));
    for (int i = 0; i < 2 * m_slices; ++i)
        m_plans.push_back(std::make_unique<StftPlan>(nFft, hop));
    for (auto &spectrum : m_spectra)
        spectrum.resize(std::size_t(chunkFrames) * m_bins);
    m_tails.resize(2 * m_slices);
}

int AVS_PairTransforms::threadsPerChannel()
{
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 8);
}

void AVS_PairTransforms::sliceOf(int slice, int count, int &begin, int &end) const
{
    // A short chunk has fewer slices; the ones past them are empty.
    const int active = std::clamp(count / m_minSlice, 1, m_slices);
    slice = std::min(slice, active);
    begin = count * slice / active;
    end = count * std::min(slice + 1, active) / active;
}

void AVS_PairTransforms::forward(Channel left, Channel right, int offset, int count)
{
    const Channel channels[2] = {left, right};
    parallelFor(2 * m_slices, [&](int job) {
        const int c = job % 2;
        int begin, end;
        sliceOf(job / 2, count, begin, end);
        if (begin == end)
            return;
        const Channel channel = channels[c];
        const std::size_t start = std::size_t(offset + begin) * m_hop;
        const std::size_t needed = std::size_t(end - begin - 1) * m_hop + m_nFft;
        std::complex<double> *out = frame(c, begin);
        if (start + needed <= channel.length) {
            m_plans[job]->forward(channel.data + start, end - begin, out);
            return;
        }
        std::vector<double> &tail = m_tails[job];
        tail.assign(needed, 0.0);
        if (start < channel.length)
            std::copy(channel.data + start, channel.data + std::min(channel.length, start + needed),
                      tail.begin());
        m_plans[job]->forward(tail.data(), end - begin, out);
    });
}

void AVS_PairTransforms::overlapAdd(int offset, int count, double *left, double *right)
{
    double *outputs[2] = {left, right};
    // Even slices first, then odd ones: neighbours overlap, slices two apart do not.
    for (int parity = 0; parity < 2; ++parity) {
        const int jobs = 2 * ((m_slices - parity + 1) / 2);
        parallelFor(jobs, [&](int k) {
            const int c = k % 2;
            const int slice = 2 * (k / 2) + parity;
            int begin, end;
            sliceOf(slice, count, begin, end);
            if (begin < end)
                m_plans[2 * slice + c]->overlapAdd(
                    frame(c, begin), end - begin, outputs[c] + std::size_t(offset + begin) * m_hop);
        });
    }
}

void AVS_PairTransforms::normalise(std::size_t length, double *left, double *right)
{
    // The squared window is summed per sample in frame order, as an overlap-add of the whole
    // spectrogram sums it, so the result does not depend on how the frames were chunked.
    const std::vector<double> &window = m_plans[0]->window();
    const std::size_t n = window.size();
    const std::size_t hop = m_hop;
    const int parts = 2 * m_slices;
    parallelFor(parts, [&](int part) {
        const std::size_t from = length * part / parts, to = length * (part + 1) / parts;
        for (std::size_t s = from; s < to; ++s) {
            const std::size_t last = std::min<std::size_t>(m_frames - 1, s / hop);
            const std::size_t first = s + 1 > n ? (s + 1 - n + hop - 1) / hop : 0;
            double sum = 0.0;
            for (std::size_t f = first; f <= last; ++f) {
                const double w = window[s - f * hop];
                sum += w * w;
            }
            if (sum >= StftPlan::windowSumFloor) {
                left[s] /= sum;
                right[s] /= sum;
            }
        }
    });
}
