#include "AVS_PairTransforms.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>

AVS_PairTransforms::Padding AVS_PairTransforms::padding(std::size_t length, int nFft, int hop)
{
    if (nFft < 2 || hop < 1)
        throw std::invalid_argument("n_fft must be at least 2 and hop at least 1");
    Padding layout;
    // A frame that starts n_fft - hop or more samples before a sample ends before it, so the
    // first sample of the range is covered by every frame that could cover it.
    layout.lead = std::size_t(nFft - hop);
    // The last frame starts at or before the range's last sample: no later frame would cover it.
    const std::size_t last = layout.lead + std::max<std::size_t>(length, 1) - 1;
    const std::size_t frames = last / hop + 1;
    if (frames > std::size_t(INT_MAX))
        throw std::length_error("the range is too long");
    layout.frames = int(frames);
    layout.padded = StftPlan::outputLength(layout.frames, nFft, hop);
    return layout;
}

AVS_PairTransforms::AVS_PairTransforms(int nFft, int hop, int chunkFrames, std::size_t length)
    : m_nFft(nFft)
    , m_hop(hop)
    , m_bins(nFft / 2 + 1)
    , m_length(length)
    , m_layout(padding(length, nFft, hop))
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
        // Samples of the padded signal; the channel's sample i is padded sample lead + i.
        const std::size_t start = std::size_t(offset + begin) * m_hop;
        const std::size_t needed = std::size_t(end - begin - 1) * m_hop + m_nFft;
        const std::size_t lead = m_layout.lead;
        std::complex<double> *out = frame(c, begin);
        if (start >= lead && start - lead + needed <= channel.length) {
            m_plans[job]->forward(channel.data + (start - lead), end - begin, out);
            return;
        }
        std::vector<double> &edge = m_tails[job];
        edge.assign(needed, 0.0);
        const std::size_t from = std::max(start, lead);
        const std::size_t to = std::min(start + needed, lead + channel.length);
        if (from < to)
            std::copy(channel.data + (from - lead), channel.data + (to - lead),
                      edge.begin() + (from - start));
        m_plans[job]->forward(edge.data(), end - begin, out);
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

void AVS_PairTransforms::finish(std::vector<double> &left, std::vector<double> &right)
{
    // The squared window is summed per sample in frame order, as an overlap-add of the whole
    // spectrogram sums it, so the result does not depend on how the frames were chunked.
    const std::vector<double> &window = m_plans[0]->window();
    const std::size_t n = window.size();
    const std::size_t hop = m_hop;
    const std::size_t lead = m_layout.lead;
    const std::size_t lastFrame = std::size_t(m_layout.frames) - 1;
    double *outputs[2] = {left.data(), right.data()};
    const int parts = 2 * m_slices;
    parallelFor(parts, [&](int part) {
        const std::size_t from = lead + m_length * part / parts;
        const std::size_t to = lead + m_length * (part + 1) / parts;
        for (std::size_t s = from; s < to; ++s) {
            const std::size_t last = std::min(lastFrame, s / hop);
            const std::size_t first = s + 1 > n ? (s + 1 - n + hop - 1) / hop : 0;
            double sum = 0.0;
            for (std::size_t f = first; f <= last; ++f) {
                const double w = window[s - f * hop];
                sum += w * w;
            }
            if (sum >= StftPlan::windowSumFloor) {
                outputs[0][s] /= sum;
                outputs[1][s] /= sum;
            }
        }
    });
    for (std::vector<double> *output : {&left, &right}) {
        std::memmove(output->data(), output->data() + lead, m_length * sizeof(double));
        output->resize(m_length);
    }
}
