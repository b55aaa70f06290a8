// Times stft_v2 / istft_v2 and the chunked StftPlan path on three minutes of audio at the
// model's size (n_fft 4096, hop 682), and the WAV writer on a stereo stem.
#include "AVS_TaskProcessingStrategy.h"
#include "StftPlan.h"
#include "WavFileWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>

namespace {
// Gives processTask an empty body so that stft_v2 and istft_v2 can be called on an instance.
class Transforms : public AVS_TaskProcessingStrategy
{
public:
    void processTask(TaskBasis &) override {}
};
} // namespace

int main()
{
    const int nFft = 4096, hop = 682, chunk = 256;
    // 180 seconds at 44100 samples per second gives 7,938,000 samples.
    const std::size_t length = 180 * 44100;
    // The fixed seed 7 gives the same noise on every run, so timings compare on identical input.
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    std::vector<double> x(length);
    for (double &v : x)
        v = uniform(generator);

    Transforms t;
    QElapsedTimer timer;
    timer.start();
    const auto spectrogram = t.stft_v2(x, nFft, hop);
    const qint64 forwardMs = timer.restart();
    const auto y = t.istft_v2(spectrogram, nFft, hop);
    const qint64 inverseMs = timer.restart();
    // Each frame holds nFft/2 + 1 = 2049 bins.
    std::printf("180 s mono channel, %zu frames of %d bins\n", spectrogram.size(), nFft / 2 + 1);
    std::printf("stft_v2:  %lld ms\nistft_v2: %lld ms\n", forwardMs, inverseMs);

    // One plan reused, chunk frames at a time, each direction on its own.
    StftPlan plan(nFft, hop);
    const int frames = int(spectrogram.size());
    // Holds one chunk of 256 frames times plan.bins() values and is reused for every chunk.
    std::vector<std::complex<double>> buffer(std::size_t(chunk) * plan.bins());
    timer.restart();
    // A chunk starting at frame "first" reads input from sample first*hop; the last chunk takes
    // only the frames - first frames that remain.
    for (int first = 0; first < frames; first += chunk)
        plan.forward(x.data() + std::size_t(first) * hop, std::min(chunk, frames - first),
                     buffer.data());
    std::printf("StftPlan::forward in chunks of %d frames: %lld ms\n", chunk, timer.restart());
    std::vector<double> acc(y.size(), 0.0);
    // Frame f is added into acc starting at sample f*hop, and acc is sized like y.
    for (int f = 0; f < frames; ++f)
        plan.overlapAdd(spectrogram[f].data(), 1, acc.data() + std::size_t(f) * hop);
    std::printf("StftPlan::overlapAdd frame by frame: %lld ms\n", timer.elapsed());

    double worst = 0.0;
    // Only samples at least 5000 from either end are compared with the input.
    for (std::size_t i = 5000; i + 5000 < y.size(); ++i)
        worst = std::max(worst, std::abs(y[i] - x[i]));
    std::printf("round-trip error inside the signal: %.3g\n", worst);

    QTemporaryDir dir;
    WavFileWriter writer;
    // The same mono signal is used as both stereo channels.
    writer.setBuffer({x, x});
    timer.restart();
    const bool saved = writer.saveWave(QDir(dir.path()).filePath("b.wav").toStdString());
    std::printf("WAV writer, 180 s stereo: %lld ms (%s)\n", timer.elapsed(),
                saved ? "ok" : "failed");
    return 0;
}
