#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <fftw3.h>

// FFTW plans, buffers and the symmetric Hann window for one transform size and hop. Made once
// per size and reused for any number of frames; the frame functions allocate nothing. One
// thread at a time may use a plan object; different objects may run on different threads.
class StftPlan
{
public:
    // Window products summed below this value count as zero: the inverse leaves those samples
    // as the plain overlap-add instead of dividing by (almost) nothing.
    static constexpr double windowSumFloor = 1e-8;

    // nFft >= 2 and hop >= 1, else std::invalid_argument.
    StftPlan(int nFft, int hop);
    ~StftPlan();
    StftPlan(const StftPlan &) = delete;
    StftPlan &operator=(const StftPlan &) = delete;

    int nFft() const { return m_nFft; }
    int hop() const { return m_hop; }
    int bins() const { return m_nFft / 2 + 1; }
    const std::vector<double> &window() const { return m_window; }

    // Whole frames in a signal of the given length: (length - nFft) / hop + 1, or 0 when the
    // signal is shorter than one frame. std::length_error when the count does not fit an int.
    static int frameCount(std::size_t length, int nFft, int hop);
    // Samples an overlap-add of the given number of frames spans: (frames - 1) * hop + nFft,
    // never below 0.
    static std::size_t outputLength(int frames, int nFft, int hop);

    // Forward transforms of count frames. Frame j starts at signal[j * hop]; the caller provides
    // (count - 1) * hop + nFft samples. Frame j's bins go to out[j * bins() ...].
    void forward(const double *signal, int count, std::complex<double> *out);

    // Inverse transforms of count frames (bins() values each, frame j at frames[j * bins()]),
    // windowed and overlap-added in frame order: frame j adds to acc[j * hop ...]. When windowSum
    // is given, the window products are added to it at the same places. The caller provides
    // (count - 1) * hop + nFft values in both.
    void overlapAdd(const std::complex<double> *frames, int count, double *acc,
                    double *windowSum = nullptr);

    // Divides acc by windowSum wherever the sum is not below windowSumFloor.
    static void normalise(double *acc, const double *windowSum, std::size_t length);

    // FFTW's planner is not reentrant: every plan creation and destruction holds this lock.
    static std::mutex &plannerMutex();

private:
    void release();

    int m_nFft;
    int m_hop;
    std::vector<double> m_window;
    fftw_complex *m_forwardIn = nullptr;
    fftw_complex *m_forwardOut = nullptr;
    fftw_complex *m_inverseIn = nullptr;
    double *m_inverseOut = nullptr;
    fftw_plan m_forwardPlan = nullptr;
    fftw_plan m_inversePlan = nullptr;
};
