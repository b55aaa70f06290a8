#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_OnnxRuntime.h"
#include "AvsTestSupport.h"
#include "OperationCanceledException.h"
#include "TestFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

using namespace AvsTestSupport;

namespace {

double peakOf(const Channels &channels)
{
    double peak = 0.0;
    for (const auto &channel : channels) {
        for (double v : channel)
            peak = std::max(peak, std::abs(v));
    }
    return peak;
}

// Largest difference between a and b / scale over [from, to).
double maxError(const std::vector<double> &a, const std::vector<double> &b, double scale,
                size_t from, size_t to)
{
    double error = 0.0;
    size_t at = 0;
    for (size_t i = from; i < to; ++i) {
        if (std::abs(a[i] - b[i] / scale) > error) {
            error = std::abs(a[i] - b[i] / scale);
            at = i;
        }
    }
    qDebug() << "max error" << error << "at" << at << "of" << a.size();
    return error;
}

double maxAbs(const std::vector<double> &a, size_t from, size_t to)
{
    double peak = 0.0;
    size_t at = 0;
    for (size_t i = from; i < to; ++i) {
        if (std::abs(a[i]) > peak) {
            peak = std::abs(a[i]);
            at = i;
        }
    }
    qDebug() << "max abs" << peak << "at" << at << "of" << a.size();
    return peak;
}

// Signal-to-distortion ratio of estimate against reference, in dB.
double sdr(const std::vector<double> &reference, const std::vector<double> &estimate)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        signal += reference[i] * reference[i];
        error += (reference[i] - estimate[i]) * (reference[i] - estimate[i]);
    }
    const double result = 10.0 * std::log10(signal / error);
    qDebug() << "SDR" << result << "dB";
    return result;
}

// Peak over the first and the last `edge` samples against the peak over the rest.
double edgeToMiddle(const std::vector<double> &x, size_t edge)
{
    const double edges = std::max(maxAbs(x, 0, edge), maxAbs(x, x.size() - edge, x.size()));
    return edges / maxAbs(x, edge, x.size() - edge);
}

// A constant frequency mask (bins below F where keep(bin) is false set to 0) applied by the
// whole-signal path: the channel with a wider margin of silence than the engine's, on the
// engine's frame grid, one stft_v2, the mask, one istft_v2, cut to the channel's samples.
std::vector<double> maskedByWholeSignal(const std::vector<double> &x, int F,
                                        const std::function<bool(int)> &keep)
{
    const int nFft = 2 * F, hop = nFft / 6;
    const size_t length = x.size();
    const size_t lead = AVS_PairTransforms::padding(length, nFft, hop).lead + 5 * size_t(hop);
    std::vector<double> padded(lead + length + 6 * size_t(nFft), 0.0);
    std::copy(x.begin(), x.end(), padded.begin() + lead);
    AVS_MDXNet_ONNX_Strategy transforms;
    auto spectrogram = transforms.stft_v2(padded, nFft, hop);
    for (auto &frame : spectrogram) {
        for (int bin = 0; bin < F; ++bin) {
            if (!keep(bin))
                frame[bin] = 0.0;
        }
    }
    const std::vector<double> masked = transforms.istft_v2(spectrogram, nFft, hop);
    return std::vector<double>(masked.begin() + lead, masked.begin() + lead + length);
}

double rms(const std::vector<double> &x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / double(x.size()));
}

// Two tones, one a channel.
Channels stereo(size_t length)
{
    return {tone(length, 440, 0.5), tone(length, 660, 0.5)};
}

// processTask on a thread of its own; canceled tells whether it ended by the stop.
std::thread processInBackground(AVS_MDXNet_ONNX_Strategy &engine, AVS_Task &task, bool &canceled)
{
    return std::thread([&engine, &task, &canceled] {
        try {
            engine.processTask(task);
        } catch (const OperationCanceledException &) {
            canceled = true;
        }
    });
}

// A check that fails while the engine runs returns early: stop the engine and join, so the
// failure is reported instead of ending the program.
struct StopAndJoin
{
    std::thread &worker;
    std::atomic<bool> &stop;
    ~StopAndJoin()
    {
        if (worker.joinable()) {
            stop.store(true);
            worker.join();
        }
    }
};

} // namespace

// The separation engine with generated models, a fake loader and the recording ffmpeg.
class TestAvsEngine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_outputs = 0;

    QString model(const QString &kind, int F, int T, const QStringList &extra = {})
    {
        const QString name =
            QString("%1_%2_%3_%4.onnx").arg(kind).arg(F).arg(T).arg(extra.join("_"));
        if (QFile::exists(m_dir.filePath(name)))
            return m_dir.filePath(name);
        return TestFixtures::makeOnnxModel(m_dir.path(), name, kind, F, T, extra);
    }

    AVS_Task makeTask(std::vector<AVS_MDXNet_Models_Type> stems)
    {
        AVS_Task task;
        task.setName("song");
        task.setUrl("/nowhere/song.wav");
        task.mediaType = TaskMediaType::Audio;
        task.outSuffix = "wav";
        task.inTimeMs = 0;
        task.outTimeMs = 1000;
        task.modelTypes = std::move(stems);
        task.outDir = m_dir.filePath(QString("out%1").arg(++m_outputs)).toStdString();
        QDir().mkpath(QString::fromStdString(task.outDir));
        task.set_stateWaiting();
        return task;
    }

    Channels readStem(const AVS_Task &task, size_t index)
    {
        Channels stem;
        const auto files = task.getOutFiles();
        if (index < files.size())
            readWav(QString::fromStdString(files[index]), stem);
        return stem;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("MIRAVO_FFMPEG", fakeFfmpegPath().toUtf8());
    }

    void loadChecksTheModel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("F");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("reason");

        QTest::newRow("identity") << "identity" << 8 << true << "";
        QTest::newRow("three planes") << "planes3" << 8 << false << "[1, 3, 8, 8]";
        QTest::newRow("symbolic dims") << "symbolic" << 8 << false << "-1";
        QTest::newRow("input named x") << "wrongname" << 8 << false << "\"x\"";
        QTest::newRow("int64 tensors") << "int64" << 8 << false << "float";
        QTest::newRow("two inputs") << "twoinputs" << 8 << false << "exactly one input";
        QTest::newRow("F of 2 gives hop 0") << "identity" << 2 << false << "F >= 3";
        QTest::newRow("F of 1") << "identity" << 1 << false << "F >= 3";
        // n_fft = 2 * F and T must fit an int: T of 2^32 would be a chunk of 0 frames.
        QTest::newRow("T of 2^32") << "bigdims 12 4294967296" << 12 << false << "T at most";
        QTest::newRow("F of 2^30") << "bigdims 1073741824 8" << 12 << false << "F at most";
        QTest::newRow("text file") << "text" << 8 << false << "";
        QTest::newRow("missing file") << "missing" << 8 << false << "";
    }

    void loadChecksTheModel()
    {
        QFETCH(QString, kind);
        QFETCH(int, F);
        QFETCH(bool, loads);
        QFETCH(QString, reason);

        QString path;
        if (kind == "text") {
            path = m_dir.filePath("notes.onnx");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a model\n");
        } else if (kind == "missing") {
            path = m_dir.filePath("absent.onnx");
        } else {
            const QStringList words = kind.split(' ');
            path = model(words[0], F, 8, words.mid(1));
            QVERIFY(!path.isEmpty());
        }

        AVS_MDXNet_ONNX_Strategy engine;
        const auto load = engine.loadModel(Vocals, path.toStdString());
        QCOMPARE(load.loaded, loads);
        QCOMPARE(engine.isLoadModel(Vocals), loads);
        QVERIFY(!engine.isLoadModel(Instrumental));
        QCOMPARE(engine.errorCode, 0); // a load never touches the task error fields
        const auto check = AVS_MDXNet_ONNX_Strategy::inspectModel(path.toStdString());
        QCOMPARE(check.loaded, loads);
        QCOMPARE(engine.verifyModel(path.toStdString()), loads);
        if (loads) {
            const auto shape = engine.getInPutGetShape(engine.session(Vocals).get());
            QCOMPARE(shape, (std::vector<int64_t>{1, 4, F, 8}));
        } else {
            QVERIFY2(QString::fromStdString(load.reason).contains(reason), load.reason.c_str());
            QCOMPARE(check.reason, load.reason);
        }
        if (kind.startsWith("bigdims")) {
            // run() refuses such a session too, whoever opened it.
            const auto session = AVS_OnnxRuntime::openSession(path.toStdString());
            AVS_Task task = makeTask({Vocals});
            task.set_stateStart();
            Channels input = stereo(3000), output;
            engine.run(task, session.get(), input, output);
            QCOMPARE(task.getState(), int(TaskState::Error));
            QVERIFY(QString::fromStdString(task.getOutInfo()).contains(reason));
            QVERIFY(output.empty());
        }
    }

    // A failed load keeps the model the slot held before; a good one replaces it.
    void failedLoadKeepsTheModel()
    {
        AVS_MDXNet_ONNX_Strategy engine;
        QVERIFY(engine.loadOxxnModel_Instrumental(model("identity", 8, 8).toStdString()));
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 8, 8).toStdString()));
        const auto held = engine.session(Vocals);
        QVERIFY(!engine.loadOxxnModel_Vocals(model("planes3", 8, 8).toStdString()));
        QVERIFY(!engine.loadModel(Vocals, m_dir.filePath("absent.onnx").toStdString()).loaded);
        QCOMPARE(engine.session(Vocals), held);
        QVERIFY(engine.isLoadModel(Instrumental));
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 8, 12).toStdString()));
        QCOMPARE(engine.getInPutGetShape(engine.session(Vocals).get()),
                 (std::vector<int64_t>{1, 4, 8, 12}));
        QCOMPARE(engine.getInPutGetShape(held.get()), (std::vector<int64_t>{1, 4, 8, 8}));
    }

    void endToEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("F");
        QTest::addColumn<int>("T");
        QTest::addColumn<QStringList>("extra");

        QTest::newRow("identity") << "identity" << 64 << 32 << QStringList{};
        QTest::newRow("zero") << "zero" << 64 << 32 << QStringList{};
        QTest::newRow("plane swap") << "swap" << 64 << 32 << QStringList{};
        QTest::newRow("frequency mask") << "freqmask" << 64 << 32 << QStringList{"32"};
        QTest::newRow("frequency mask on noise") << "noisemask" << 64 << 32 << QStringList{"32"};
        QTest::newRow("time mask") << "timemask" << 12 << 32 << QStringList{"16"};
        QTest::newRow("gain above full scale") << "gain" << 64 << 32 << QStringList{"1.2"};
    }

    void endToEnd()
    {
        QFETCH(QString, kind);
        QFETCH(int, F);
        QFETCH(int, T);
        QFETCH(QStringList, extra);

        // F = 64: n_fft 128, hop 21, bins 344.5 Hz apart, the mask's cut at 11025 Hz.
        // F = 12: n_fft 24, hop 4; 582 samples give 141 frames, a partial fifth chunk.
        const size_t length = F == 12 ? 582 : 20011;
        Channels input;
        if (kind == "freqmask") {
            input = {tone(length, 2000, 0.8), tone(length, 16000, 0.8)};
        } else if (kind == "noisemask") {
            std::mt19937 random(11);
            std::normal_distribution<double> noise(0.0, 0.2);
            input.assign(2, std::vector<double>(length));
            for (auto &channel : input)
                std::generate(channel.begin(), channel.end(), [&] { return noise(random); });
        } else {
            input = {tone(length, 440, 0.5), tone(length, 1000, 0.9)};
            for (size_t i = 0; i < length; ++i)
                input[0][i] += 0.2 * std::sin(2.0 * M_PI * 3000 * i / 44100.0);
        }
        const double peak = peakOf(input);

        FakeLoader loader;
        loader.channels = input;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        const QString file = model(kind == "noisemask" ? "freqmask" : kind, F, T, extra);
        QVERIFY(engine.loadOxxnModel_Vocals(file.toStdString()));
        AVS_Task task = makeTask({Vocals});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        QCOMPARE(task.getOutFiles().size(), size_t(1));
        QVERIFY(task.getOutFiles()[0].ends_with("/song_Vocals.wav"));
        const Channels stem = readStem(task, 0);
        QCOMPARE(stem.size(), size_t(2));
        QCOMPARE(stem[0].size(), length);
        QCOMPARE(stem[1].size(), length);

        // The range starts and ends abruptly: a model that changes the spectrum also changes
        // that step (a mask smooths it, the Nyquist bin keeps the mixture's share of it), so
        // those rows are compared with the input away from the ends; the identity row and the
        // noise row (against the whole-signal path) cover every sample.
        const size_t edge = kind == "identity" || kind == "noisemask" ? 0 : size_t(2 * F);
        const size_t end = length - edge;
        const double tolerance = 1e-4;
        if (kind == "identity") {
            QVERIFY(maxError(stem[0], input[0], peak, 0, length) < tolerance);
            QVERIFY(maxError(stem[1], input[1], peak, 0, length) < tolerance);
        } else if (kind == "zero") {
            QVERIFY(maxAbs(stem[0], edge, end) < 1e-4);
            QVERIFY(maxAbs(stem[1], edge, end) < 1e-4);
        } else if (kind == "swap") {
            // The first channel's share of the Nyquist bin at the ends lifts the second one
            // a little above full scale, so the pair's peak rule lowers both a little.
            const double level = maxAbs(stem[0], edge, end) * peak / maxAbs(input[1], edge, end);
            QVERIFY(level > 0.99 && level <= 1.0);
            QVERIFY(maxError(stem[0], input[1], peak / level, edge, end) < tolerance);
            QVERIFY(maxError(stem[1], input[0], peak / level, edge, end) < tolerance);
        } else if (kind == "freqmask") {
            QVERIFY(maxError(stem[0], input[0], peak, edge, end) < 1e-3);
            QVERIFY(maxAbs(stem[1], edge, end) < 1e-3); // from 0.8 / 0.8
        } else if (kind == "noisemask") {
            // No spike at the ends: the first and last 50 ms peak no higher than the middle.
            for (int c = 0; c < 2; ++c)
                QVERIFY(edgeToMiddle(stem[c], 2205) < 1.05);
            // Everywhere the mask applied by the whole-signal path.
            for (int c = 0; c < 2; ++c) {
                std::vector<double> normalised = input[c];
                for (double &v : normalised)
                    v /= peak;
                const auto expected =
                    maskedByWholeSignal(normalised, F, [](int bin) { return bin < 32; });
                QVERIFY(maxError(stem[c], expected, 1.0, 0, length) < tolerance);
            }
        } else if (kind == "gain") {
            // Under 40 % of the first channel is above 1, yet both channels come down by the
            // pair's common peak: nothing is clipped and the balance between them stays.
            const double outPeak = std::max(maxAbs(stem[0], 0, length), maxAbs(stem[1], 0, length));
            QVERIFY(outPeak <= 1.0 && outPeak > 0.999);
            QVERIFY(maxError(stem[0], input[0], peak, edge, end) < 1e-3);
            QVERIFY(maxError(stem[1], input[1], peak, edge, end) < 1e-3);
        } else if (kind == "timemask") {
            // Chunk k holds frames 32k ... 32k + 31; frames 32k + 16 and on are zeroed. Samples
            // covered only by kept frames pass, samples covered only by zeroed ones are silent.
            // Positions count from the padded signal's start, lead samples before the range.
            const size_t lead = AVS_PairTransforms::padding(length, 24, 4).lead;
            int kept = 0, silent = 0;
            for (size_t k = 0; 128 * k < length + lead; ++k) {
                for (size_t p = 128 * k + 23; p <= 128 * k + 60; ++p) {
                    if (p < lead + edge || p - lead >= end)
                        continue;
                    const size_t s = p - lead;
                    ++kept;
                    QVERIFY2(std::abs(stem[0][s] - input[0][s] / peak) < tolerance,
                             qPrintable(QString("kept sample %1").arg(s)));
                }
                for (size_t p = 128 * k + 87; p <= 128 * k + 124; ++p) {
                    if (p < lead + edge || p - lead >= end)
                        continue;
                    const size_t s = p - lead;
                    ++silent;
                    QVERIFY2(std::abs(stem[1][s]) < tolerance,
                             qPrintable(QString("silent sample %1").arg(s)));
                }
            }
            QVERIFY(kept > 4 * 38); // the partial last chunk is checked too
            QVERIFY(silent >= 4 * 38);
        }
    }

    // Chunk by chunk gives what the whole spectrograms give: stft_v2 of the channels padded
    // with silence at both ends, run_oxxn at every chunk offset, istft_v2, cut to the range.
    void chunkedMatchesWholeSpectrogram()
    {
        const int F = 12, T = 16, nFft = 24, hop = 4;
        const size_t length = 999;
        Channels input{tone(length, 3000, 0.7), tone(length, 7000, 0.3)};
        AVS_MDXNet_ONNX_Strategy engine;
        QVERIFY(engine.loadOxxnModel_Vocals(model("timemask", F, T, {"11"}).toStdString()));
        auto session = engine.session(Vocals);
        AVS_Task task = makeTask({Vocals});

        Channels chunked;
        engine.run(task, session.get(), input, chunked); // input is now normalised
        QCOMPARE(chunked.size(), size_t(2));

        const auto layout = AVS_PairTransforms::padding(length, nFft, hop);
        const size_t frames = layout.frames;
        Channels padIn(2, std::vector<double>(layout.padded, 0.0));
        for (int c = 0; c < 2; ++c)
            std::copy(input[c].begin(), input[c].end(), padIn[c].begin() + layout.lead);
        auto A = engine.stft_v2(padIn[0], nFft, hop);
        auto B = engine.stft_v2(padIn[1], nFft, hop);
        QCOMPARE(A.size(), frames);
        for (size_t offset = 0; offset <= frames; offset += T)
            engine.run_oxxn(session.get(), A, B, int(offset));
        Channels whole{engine.istft_v2(A, nFft, hop), engine.istft_v2(B, nFft, hop)};
        for (auto &channel : whole)
            channel = std::vector<double>(channel.begin() + layout.lead,
                                          channel.begin() + layout.lead + length);
        const double peak = std::max(1.0, peakOf(whole));
        for (int c = 0; c < 2; ++c)
            QVERIFY(maxError(chunked[c], whole[c], peak, 0, length) < 1e-12);
    }

    // A voice between 200 Hz and 5 kHz and music outside that band, separated by two constant
    // band masks of the real tensor size: each stem is its part at the mixture's level, with
    // no spike at either end of the range.
    void bandMaskSeparation()
    {
        const double rate = 44100.0;
        const size_t length = 6 * 44100; // the range 1000 ... 7000 ms of a longer mixture
        Channels voice(2, std::vector<double>(length)), music = voice, mixture = voice;
        for (size_t i = 0; i < length; ++i) {
            const double t = (i + 44100.0) / rate;
            // A sung note with vibrato: harmonics of 220 Hz up to 4.4 kHz.
            const double phase = 2.0 * M_PI * 220.0 * t - 0.1 * std::cos(2.0 * M_PI * 5.0 * t);
            double v = 0.0;
            for (int k = 1; k <= 20; ++k)
                v += std::sin(k * phase) / k;
            voice[0][i] = 0.15 * v;
            voice[1][i] = 0.12 * v;
            const double bass = 0.3 * std::sin(2.0 * M_PI * 82.0 * t);
            const double highs = 0.1 * std::sin(2.0 * M_PI * 7000.0 * t) *
                                     (1.0 + 0.5 * std::sin(2.0 * M_PI * 2.0 * t)) +
                                 0.06 * std::sin(2.0 * M_PI * 12500.0 * t);
            music[0][i] = bass + highs;
            music[1][i] = 0.8 * bass - highs;
            for (int c = 0; c < 2; ++c)
                mixture[c][i] = voice[c][i] + music[c][i];
        }
        const double level = peakOf(mixture);

        // n_fft 4096: bins are 10.77 Hz apart; bins 19 to 464 span 205 Hz to 4996 Hz.
        FakeLoader loader;
        loader.channels = mixture;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(
            engine.loadOxxnModel_Vocals(model("bandpass", 2048, 256, {"19", "465"}).toStdString()));
        QVERIFY(engine.loadOxxnModel_Instrumental(
            model("bandstop", 2048, 256, {"19", "465"}).toStdString()));
        AVS_Task task = makeTask({Vocals, Instrumental});
        task.inTimeMs = 1000;
        task.outTimeMs = 7000;
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        const Channels vocals = readStem(task, 0), instrumental = readStem(task, 1);
        QCOMPARE(vocals.size(), size_t(2));
        QCOMPARE(instrumental.size(), size_t(2));

        const auto inBand = [](int bin) { return bin >= 19 && bin < 465; };
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(vocals[c].size(), length);
            QCOMPARE(instrumental[c].size(), length);
            std::vector<double> normalised = mixture[c], trueVoice = voice[c], trueMusic = music[c];
            for (size_t i = 0; i < length; ++i) {
                normalised[i] /= level;
                trueVoice[i] /= level;
                trueMusic[i] /= level;
            }
            // The mask applied to the mixture, every sample: no spike at either end.
            QVERIFY(maxError(vocals[c], maskedByWholeSignal(normalised, 2048, inBand), 1.0, 0,
                             length) < 1e-4);
            QVERIFY(maxError(instrumental[c],
                             maskedByWholeSignal(normalised, 2048, std::not_fn(inBand)), 1.0, 0,
                             length) < 1e-4);
            // The parts' level and shape.
            QVERIFY(std::abs(20.0 * std::log10(rms(vocals[c]) / rms(trueVoice))) < 0.5);
            QVERIFY(std::abs(20.0 * std::log10(rms(instrumental[c]) / rms(trueMusic))) < 0.5);
            QVERIFY(sdr(trueVoice, vocals[c]) >= 20.0);
            QVERIFY(sdr(trueMusic, instrumental[c]) >= 22.0);
        }
    }

    void chunkCount_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("runs");
        // F = 12, T = 8: n_fft 24, hop 4; the range is read with 20 silent samples before it
        // and frames up to the one that starts at or before its last sample.
        QTest::newRow("3 T frames: four runs, the last on zeros") << 73 << 24 << 4;
        QTest::newRow("3 T + 1 frames: four runs") << 77 << 25 << 4;
        QTest::newRow("fewer than T frames: one run") << 4 << 6 << 1;
    }

    void chunkCount()
    {
        QFETCH(int, length);
        QFETCH(int, frames);
        QFETCH(int, runs);
        QCOMPARE(AVS_PairTransforms::padding(length, 24, 4).frames, frames);
        Channels input{tone(length, 1000, 0.5), tone(length, 500, 0.5)};
        AVS_MDXNet_ONNX_Strategy engine;
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 12, 8).toStdString()));
        AVS_Task task = makeTask({Vocals});
        Channels output;
        engine.run(task, engine.session(Vocals).get(), input, output);
        QCOMPARE(engine.inferenceRuns, (long long)runs);
        QCOMPARE(output[0].size(), size_t(length));
    }

    // Stems {Vocals, Instrumental}: the Vocals file comes first, and the first stem's progress
    // ends a little below one half.
    void stemOrderAndProgress()
    {
        FakeLoader loader;
        loader.channels = stereo(5000);
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 64, 32).toStdString()));
        QVERIFY(engine.loadOxxnModel_Instrumental(model("zero", 64, 32).toStdString()));

        AVS_Task probe = makeTask({Vocals, Instrumental});
        Channels input = loader.channels, output;
        engine.progressBase = 0.0;
        engine.run(probe, engine.session(Vocals).get(), input, output);
        QVERIFY2(probe.getProgress() > 0.4 && probe.getProgress() < 0.5,
                 qPrintable(QString::number(probe.getProgress())));

        AVS_Task task = makeTask({Vocals, Instrumental});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        const auto files = task.getOutFiles();
        QCOMPARE(files.size(), size_t(2));
        QVERIFY(files[0].ends_with("song_Vocals.wav"));
        QVERIFY(files[1].ends_with("song_Instrumental.wav"));
        QVERIFY(task.getProgress() > 0.9 && task.getProgress() < 1.0);
        QCOMPARE(loader.lastPath, std::string("/nowhere/song.wav"));
        QCOMPARE(loader.lastStart, 0);
        QCOMPARE(loader.lastEnd, 1000);
    }

    void monoInput()
    {
        FakeLoader loader;
        loader.channels = {tone(7000, 440, 0.25)};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 64, 32).toStdString()));
        QVERIFY(engine.loadOxxnModel_Instrumental(model("identity", 64, 32).toStdString()));
        AVS_Task task = makeTask({Instrumental, Vocals});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        for (size_t i = 0; i < 2; ++i) {
            const Channels stem = readStem(task, i);
            QCOMPARE(stem.size(), size_t(1));
            QCOMPARE(stem[0].size(), size_t(7000));
            QVERIFY(maxError(stem[0], loader.channels[0], 0.25, 0, 7000) < 1e-4);
        }
    }

    void emptyStemList()
    {
        FakeLoader loader;
        loader.channels = stereo(3000);
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        AVS_Task task = makeTask({});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        QCOMPARE(loader.calls, 1);
        QVERIFY(task.getOutFiles().empty());
        QVERIFY(QDir(QString::fromStdString(task.outDir)).isEmpty());
    }

    // Nothing to separate, or nothing to separate with: Error with a text, no file.
    void taskEndsInError_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::newRow("no channels") << "noChannels"
                                     << "错误!所选范围内没有声音";
        QTest::newRow("no samples") << "noSamples"
                                    << "错误!所选范围内没有声音";
        QTest::newRow("in time at out time") << "emptyRange"
                                             << "错误!开始时间必须早于结束时间";
        QTest::newRow("stem without a model") << "noModel"
                                              << "错误!分离模型没有加载";
    }

    void taskEndsInError()
    {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        FakeLoader loader;
        loader.channels = stereo(3000);
        if (setup == "noChannels")
            loader.channels.clear();
        if (setup == "noSamples")
            loader.channels = {{}, {}};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        if (setup != "noModel")
            QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 12, 8).toStdString()));
        QVERIFY(engine.loadOxxnModel_Instrumental(model("identity", 12, 8).toStdString()));
        AVS_Task task = makeTask({Instrumental, Vocals});
        if (setup == "emptyRange")
            task.inTimeMs = task.outTimeMs = 5000;
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Error));
        QCOMPARE(QString::fromStdString(task.getOutInfo()), text);
        if (setup == "noModel") {
            QCOMPARE(task.getOutFiles().size(), size_t(1)); // the Instrumental stem came first
        } else {
            QVERIFY(task.getOutFiles().empty());
            QVERIFY(QDir(QString::fromStdString(task.outDir)).isEmpty());
        }
    }

    // A model whose output breaks its declared shape fails at load or in the task, never
    // crashes; after the failed stem no other stem is computed.
    void failingInference()
    {
        FakeLoader loader;
        loader.channels = stereo(3000);
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        if (!engine.loadOxxnModel_Vocals(model("badoutput", 12, 8).toStdString()))
            return;
        QVERIFY(engine.loadOxxnModel_Instrumental(model("identity", 12, 8).toStdString()));
        AVS_Task task = makeTask({Vocals, Instrumental});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Error));
        QCOMPARE(engine.errorCode, 3);
        QVERIFY(!task.getOutInfo().empty());
        QCOMPARE(engine.inferenceRuns, 1LL);
        QVERIFY(task.getOutFiles().empty());
    }

    // A stop pressed during a chunk of the second stem: Cancel, the first stem stays written.
    void stopDuringAChunk()
    {
        FakeLoader loader;
        const size_t length = 44100 * 8;
        loader.channels = stereo(length);
        std::atomic<bool> stop{false};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        engine.stopFlag = &stop;
        const QString heavy = model("heavy", 256, 16, {"40"});
        QVERIFY(engine.loadOxxnModel_Instrumental(heavy.toStdString()));
        QVERIFY(engine.loadOxxnModel_Vocals(heavy.toStdString()));
        const QString other = model("zero", 256, 16);
        AVS_Task task = makeTask({Instrumental, Vocals});

        bool canceled = false;
        std::thread worker = processInBackground(engine, task, canceled);
        // The second stem's first chunk is under way once the progress passes 0.55.
        while (task.getProgress() < 0.56 && task.getState() <= TaskState::Start)
            QThread::usleep(200);
        // A load meanwhile is refused: the running stem's model stays in place.
        const auto held = engine.session(Vocals);
        const bool running = engine.isRunning();
        const auto reload = engine.loadModel(Vocals, other.toStdString());
        stop.store(true);
        const double shown = task.getProgress();
        worker.join();
        QVERIFY(running);
        QVERIFY(!reload.loaded);
        QCOMPARE(reload.reason, std::string("a separation is running"));
        QCOMPARE(engine.session(Vocals), held);
        QVERIFY(engine.loadModel(Vocals, other.toStdString()).loaded); // after the run
        QVERIFY(!engine.isRunning());
        QVERIFY(canceled);
        QCOMPARE(task.getState(), int(TaskState::Cancel));
        QCOMPARE(task.getOutFiles().size(), size_t(1));
        QVERIFY(QFile::exists(QString::fromStdString(task.getOutFiles()[0])));
        QVERIFY(task.getProgress() >= shown && task.getProgress() < 1.0);
    }

    // The owner's shutdown and the page's Stop both kill a running ffmpeg: the task ends in
    // Cancel at once and its unfinished file is removed.
    void killChildrenEndsTheOutput_data()
    {
        QTest::addColumn<bool>("byStopFlag");
        QTest::newRow("shutdown") << false;
        QTest::newRow("Stop") << true;
    }

    void killChildrenEndsTheOutput()
    {
        QFETCH(bool, byStopFlag);
        const QString log = m_dir.filePath("slow-calls.txt");
        qputenv("FAKE_FFMPEG_LOG", log.toUtf8());
        qputenv("FAKE_FFMPEG_SLEEP", "30");
        FakeLoader loader;
        loader.channels = stereo(3000);
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        std::atomic<bool> stop{false};
        engine.stopFlag = &stop;
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 12, 8).toStdString()));
        AVS_Task task = makeTask({Vocals, Instrumental});

        bool canceled = false;
        std::thread worker = processInBackground(engine, task, canceled);
        StopAndJoin guard{worker, stop};
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 60000);
        QElapsedTimer clock;
        clock.start();
        if (byStopFlag)
            stop.store(true);
        else
            engine.killChildren();
        worker.join();
        qunsetenv("FAKE_FFMPEG_SLEEP");
        qunsetenv("FAKE_FFMPEG_LOG");
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(canceled);
        QCOMPARE(task.getState(), int(TaskState::Cancel));
        QVERIFY(task.getOutFiles().empty());
        QVERIFY(QDir(QString::fromStdString(task.outDir)).isEmpty());
    }

    // Fewer samples than n_fft: one frame, a finite progress, every sample kept.
    void rangeShorterThanOneFrame()
    {
        FakeLoader loader;
        loader.channels = {tone(50, 440, 0.5), tone(50, 440, 0.25)};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(engine.loadOxxnModel_Vocals(model("identity", 64, 32).toStdString()));
        AVS_Task task = makeTask({Vocals});
        engine.processTask(task);
        QCOMPARE(task.getState(), int(TaskState::Finished));
        QVERIFY(std::isfinite(task.getProgress()));
        QCOMPARE(engine.inferenceRuns, 1LL);
        const Channels stem = readStem(task, 0);
        QCOMPARE(stem.size(), size_t(2));
        QCOMPARE(stem[0].size(), size_t(50));
        QVERIFY(maxError(stem[0], loader.channels[0], 0.5, 0, 50) < 1e-4);
        QVERIFY(maxError(stem[1], loader.channels[1], 0.5, 0, 50) < 1e-4);
    }
};

QTEST_GUILESS_MAIN(TestAvsEngine)
#include "tst_avs_engine.moc"
