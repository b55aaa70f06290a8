/*
 * Builds one symmetric Hann window and two FFTW plans (a complex forward transform and a
 * complex-to-real inverse) over buffers the object owns, then runs them frame by frame. forward
 * windows each hop-spaced slice of the signal and keeps the first bins() outputs. overlapAdd
 * inverts each frame, rescales it by 1/nFft, windows it again and sums it into the caller's
 * buffer, optionally with the squared window; normalise then divides the two. Plans are created
 * and destroyed only under one process-wide mutex, and release serves both the constructor's
 * failure path and the destructor.
 */
#include "StftPlan.h"

#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

StftPlan::StftPlan(int nFft, int hop)
    : m_nFft(nFft)
    , m_hop(hop)
{
    // Checked before anything is allocated, so a bad size throws with nothing to free; nFft >= 2
    // also keeps the window's divisor nFft - 1 above zero.
    if (nFft < 2 || hop < 1)
        throw std::invalid_argument("StftPlan: n_fft must be at least 2 and hop at least 1");

    // Symmetric Hann window: both ends are exactly 0.
    m_window.resize(nFft);
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < nFft; ++i)
        m_window[i] = 0.5 * (1.0 - std::cos(twoPi * i / (nFft - 1)));

    m_forwardIn = fftw_alloc_complex(nFft);
    m_forwardOut = fftw_alloc_complex(nFft);
    m_inverseIn = fftw_alloc_complex(nFft);
    m_inverseOut = fftw_alloc_real(nFft);
    // Plans are made only when all four buffers were allocated; otherwise both plans stay null and
    // the check below takes the failure path.
    if (m_forwardIn && m_forwardOut && m_inverseIn && m_inverseOut) {
        std::lock_guard lock(plannerMutex());
        m_forwardPlan =
            fftw_plan_dft_1d(nFft, m_forwardIn, m_forwardOut, FFTW_FORWARD, FFTW_ESTIMATE);
        m_inversePlan = fftw_plan_dft_c2r_1d(nFft, m_inverseIn, m_inverseOut, FFTW_ESTIMATE);
    }
    // A throwing constructor never reaches the destructor, so whatever was allocated or planned
    // must be released here before the throw.
    if (!m_forwardPlan || !m_inversePlan) {
        release();
        throw std::bad_alloc();
    }
}

StftPlan::~StftPlan()
{
    release();
}

// Plans are destroyed under the same lock as their creation, and only then are the buffers freed;
// every pointer is cleared afterwards.
void StftPlan::release()
{
    {
        std::lock_guard lock(plannerMutex());
        if (m_forwardPlan)
            fftw_destroy_plan(m_forwardPlan);
        if (m_inversePlan)
            fftw_destroy_plan(m_inversePlan);
    }
    m_forwardPlan = m_inversePlan = nullptr;
    fftw_free(m_forwardIn);
    fftw_free(m_forwardOut);
    fftw_free(m_inverseIn);
    fftw_free(m_inverseOut);
    m_forwardIn = m_forwardOut = m_inverseIn = nullptr;
    m_inverseOut = nullptr;
}

int StftPlan::frameCount(std::size_t length, int nFft, int hop)
{
    if (nFft < 2 || hop < 1)
        throw std::invalid_argument("StftPlan: n_fft must be at least 2 and hop at least 1");
    // Example: length 10, nFft 4, hop 3 gives (10 - 4) / 3 + 1 = 3 frames starting at 0, 3 and 6,
    // the last one ending at sample 9.
    if (length < static_cast<std::size_t>(nFft))
        return 0;
    const std::size_t frames = (length - nFft) / hop + 1;
    if (frames > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("StftPlan: too many frames");
    return static_cast<int>(frames);
}

std::size_t StftPlan::outputLength(int frames, int nFft, int hop)
{
    // Computed in 64 bits so that (frames - 1) * hop cannot overflow an int. Frames 3, hop 3, nFft
    // 4 gives 10, the reverse of frameCount's example.
    const int64_t length = (static_cast<int64_t>(frames) - 1) * hop + nFft;
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

void StftPlan::forward(const double *signal, int count, std::complex<double> *out)
{
    const int n = m_nFft;
    const int nBins = bins();
    const double *w = m_window.data();
    for (int j = 0; j < count; ++j) {
        // Offsets are computed in size_t so that j * hop cannot overflow an int on long signals.
        const double *x = signal + static_cast<std::size_t>(j) * m_hop;
        for (int i = 0; i < n; ++i) {
            m_forwardIn[i][0] = x[i] * w[i];
            m_forwardIn[i][1] = 0.0;
        }
        fftw_execute(m_forwardPlan);
        std::complex<double> *dest = out + static_cast<std::size_t>(j) * nBins;
        // The input is real, so the bins above nFft / 2 mirror the kept ones as complex conjugates
        // and are dropped.
        for (int k = 0; k < nBins; ++k)
            dest[k] = {m_forwardOut[k][0], m_forwardOut[k][1]};
    }
}

void StftPlan::overlapAdd(const std::complex<double> *frames, int count, double *acc,
                          double *windowSum)
{
    const int n = m_nFft;
    const int nBins = bins();
    const double *w = m_window.data();
    for (int j = 0; j < count; ++j) {
        // The c2r transform overwrites its input, so the bins are copied in afresh each frame.
        const std::complex<double> *src = frames + static_cast<std::size_t>(j) * nBins;
        for (int k = 0; k < nBins; ++k) {
            m_inverseIn[k][0] = src[k].real();
            m_inverseIn[k][1] = src[k].imag();
        }
        fftw_execute(m_inversePlan);
        double *dest = acc + static_cast<std::size_t>(j) * m_hop;
        for (int i = 0; i < n; ++i)
            dest[i] += (w[i] * m_inverseOut[i]) / n;
        if (windowSum) {
            double *sum = windowSum + static_cast<std::size_t>(j) * m_hop;
            for (int i = 0; i < n; ++i)
                sum[i] += w[i] * w[i];
        }
    }
}

void StftPlan::normalise(double *acc, const double *windowSum, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        // Where the sum is below the floor, the value is left undivided; for example, sample 0
        // gets only frame 0's w[0], which is exactly 0.
        if (windowSum[i] >= windowSumFloor)
            acc[i] /= windowSum[i];
    }
}

std::mutex &StftPlan::plannerMutex()
{
    // A function-local static is created on first use, and C++ makes that first initialisation
    // thread-safe.
    static std::mutex mutex;
    return mutex;
}
