/*
 * Checks the engine's STFT and inverse STFT against a direct DFT and against each other, the rules
 * for frame count and output length, chunked processing through StftPlan, peak normalisation, and
 * the WAV writer's bytes and size limits. The transforms are reached through a no-op subclass of
 * AVS_TaskProcessingStrategy, and every signal comes from a seeded generator, so each run sees the
 * same samples. WAV files are written to temporary folders and read back field by field with the
 * little-endian helpers.
 */
#include "AVS_SaveParams.h"
#include "AVS_TaskProcessingStrategy.h"
#include "AVS_WAVFileSaveStrategy.h"
#include "StftPlan.h"
#include "WavFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

namespace {
// The transforms are non-virtual members of the abstract engine; a no-op engine reaches them.
class Transforms : public AVS_TaskProcessingStrategy
{
public:
    // The empty override only makes the abstract class constructible; the tests call stft_v2,
    // istft_v2 and normalization on it.
    void processTask(TaskBasis &) override {}
};

// Uniform samples in [-1, 1) from a seeded mt19937, so the same seed gives the same signal in
// every run and every test.
std::vector<double> randomSignal(std::size_t length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(length);
    for (double &v : x)
        v = uniform(generator);
    return x;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Assembles four bytes as an unsigned little-endian value; each byte goes through quint8 first so
// a char above 127 does not sign-extend into the higher bytes.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

// The two bytes are joined unsigned and only then taken as qint16, so 0xFF 0x7F reads 32767 and
// 0x01 0x80 reads -32767.
qint16 le16(const QByteArray &b, int at)
{
    return qint16(quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8);
}
} // namespace

// STFT, inverse STFT, peak normalisation and the WAV writer.
class TestSignal : public QObject
{
    Q_OBJECT

private slots:
    void forwardMatchesDirectDft();
    void frameCount_data();
    void frameCount();
    void inverseLength();
    void roundTrip_data();
    void roundTrip();
    void chunkedEqualsWhole();
    void invalidSizes();
    void normalization_data();
    void normalization();

    void wavSmallFile();
    void wavConversion_data();
    void wavConversion();
    void wavStereo();
    void wavMissingFolder();
    void wavRiffLimits_data();
    void wavRiffLimits();
};

void TestSignal::forwardMatchesDirectDft()
{
    // With 21 samples, n_fft 8 and hop 2 the spectrogram has (21 - 8) / 2 + 1 = 7 frames of 8 / 2
    // + 1 = 5 bins.
    const int nFft = 8, hop = 2;
    const std::vector<double> x = randomSignal(21, 1);
    Transforms t;
    const auto spectrogram = t.stft_v2(x, nFft, hop);
    QCOMPARE(int(spectrogram.size()), (21 - nFft) / hop + 1);

    for (int f = 0; f < int(spectrogram.size()); ++f) {
        QCOMPARE(int(spectrogram[f].size()), nFft / 2 + 1);
        for (int k = 0; k <= nFft / 2; ++k) {
            std::complex<double> expected = 0.0;
            for (int i = 0; i < nFft; ++i) {
                // The reference uses the symmetric Hann window, dividing by n_fft - 1, so w is
                // exactly 0 at i = 0 and at i = n_fft - 1; only the one-sided bins 0 to n_fft / 2
                // are compared.
                const double w = 0.5 * (1.0 - std::cos(2.0 * M_PI * i / (nFft - 1)));
                expected += x[f * hop + i] * w * std::polar(1.0, -2.0 * M_PI * k * i / nFft);
            }
            QVERIFY2(std::abs(spectrogram[f][k] - expected) < 1e-12,
                     qPrintable(QString("frame %1 bin %2").arg(f).arg(k)));
        }
    }

    // The window's ends are 0: a frame's first and last samples contribute nothing.
    std::vector<double> y = x;
    // Index n_fft - 1 = 7 also lies inside frame 1 (samples 2 to 9), which is why only frame 0 is
    // expected to stay the same.
    y[0] += 5.0;
    y[nFft - 1] += 5.0;
    QCOMPARE(t.stft_v2(y, nFft, hop)[0], spectrogram[0]);
}

void TestSignal::frameCount_data()
{
    QTest::addColumn<int>("nFft");
    QTest::addColumn<int>("hop");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("frames");
    // Each pair gives five rows on the edges of the frame count: a length below n_fft gives no
    // frame, and a second frame appears only once n_fft + hop samples exist.
    for (const auto &[nFft, hop] : {std::pair{8, 2}, std::pair{4096, 682}}) {
        const QByteArray size = QByteArray::number(nFft);
        QTest::newRow(size + " empty") << nFft << hop << 0 << 0;
        QTest::newRow(size + " n_fft-1") << nFft << hop << nFft - 1 << 0;
        QTest::newRow(size + " n_fft") << nFft << hop << nFft << 1;
        QTest::newRow(size + " n_fft+hop-1") << nFft << hop << nFft + hop - 1 << 1;
        QTest::newRow(size + " n_fft+hop") << nFft << hop << nFft + hop << 2;
    }
}

void TestSignal::frameCount()
{
    QFETCH(int, nFft);
    QFETCH(int, hop);
    QFETCH(int, length);
    QFETCH(int, frames);
    Transforms t;
    const auto spectrogram = t.stft_v2(randomSignal(length, 2), nFft, hop);
    QCOMPARE(int(spectrogram.size()), frames);
    for (const auto &frame : spectrogram)
        QCOMPARE(int(frame.size()), nFft / 2 + 1);
    // The inverse spans the analysed samples; without frames it is n_fft - hop zeros.
    const auto back = t.istft_v2(spectrogram, nFft, hop);
    // With 0 frames this is (0 - 1) * hop + n_fft = n_fft - hop, e.g. 6 samples for 8 and 2.
    QCOMPARE(int(back.size()), (frames - 1) * hop + nFft);
    if (frames == 0)
        QVERIFY(std::all_of(back.begin(), back.end(), [](double v) { return v == 0.0; }));
}

void TestSignal::inverseLength()
{
    Transforms t;
    const AVS_TaskProcessingStrategy::Spectrogram spectrogram(
        10, std::vector<std::complex<double>>(2049));
    // 10 frames of 4096 / 2 + 1 = 2049 bins invert to (10 - 1) * 682 + 4096 = 10234 samples; the
    // all-zero bin values play no part in the length.
    QCOMPARE(t.istft_v2(spectrogram, 4096, 682).size(), std::size_t(10234));
}

void TestSignal::roundTrip_data()
{
    QTest::addColumn<int>("nFft");
    QTest::addColumn<int>("hop");
    QTest::addColumn<int>("length");
    QTest::newRow("tiny") << 8 << 2 << 64;
    // Neither does 3 divide 16 nor 101 - 16 divide by 3, so the last samples fall outside every
    // frame and are not part of the output.
    QTest::newRow("hop not dividing") << 16 << 3 << 101;
    QTest::newRow("model size") << 4096 << 682 << 30000;
    // Frames touch without overlapping, so each frame boundary sits at two zero window ends.
    QTest::newRow("hop equals n_fft") << 16 << 16 << 64;
}

void TestSignal::roundTrip()
{
    QFETCH(int, nFft);
    QFETCH(int, hop);
    QFETCH(int, length);
    const std::vector<double> x = randomSignal(length, 3);
    Transforms t;
    const auto spectrogram = t.stft_v2(x, nFft, hop);
    const auto y = t.istft_v2(spectrogram, nFft, hop);
    QCOMPARE(y.size(), StftPlan::outputLength(int(spectrogram.size()), nFft, hop));

    StftPlan plan(nFft, hop);
    // Sum of squared window values that each output sample received, the quantity the inverse
    // divides by; where it is below windowSumFloor the sample cannot be recovered and is skipped.
    std::vector<double> windowSum(y.size(), 0.0);
    for (std::size_t f = 0; f < spectrogram.size(); ++f)
        for (int i = 0; i < nFft; ++i)
            windowSum[f * hop + i] += plan.window()[i] * plan.window()[i];

    int compared = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (windowSum[i] < StftPlan::windowSumFloor)
            continue;
        QVERIFY2(std::abs(y[i] - x[i]) < 1e-9, qPrintable(QString("sample %1").arg(i)));
        ++compared;
    }
    // Only the frame edges, where the window is 0, are left out.
    QVERIFY(compared >= int(y.size()) - 2 * (hop + 8));
}

void TestSignal::chunkedEqualsWhole()
{
    // Transforming and overlap-adding a few frames at a time gives exactly the whole-signal result.
    const int nFft = 64, hop = 10, chunk = 7;
    const std::vector<double> x = randomSignal(1000, 4);
    Transforms t;
    // Reference result: the whole signal transformed and inverted in one call.
    const auto whole = t.istft_v2(t.stft_v2(x, nFft, hop), nFft, hop);

    StftPlan plan(nFft, hop);
    // 1000 samples with n_fft 64 and hop 10 give (1000 - 64) / 10 + 1 = 94 frames, so the loop
    // runs thirteen chunks of 7 and a last one of 3.
    const int frames = StftPlan::frameCount(x.size(), nFft, hop);
    std::vector<double> acc(StftPlan::outputLength(frames, nFft, hop), 0.0);
    std::vector<double> windowSum(acc.size(), 0.0);
    std::vector<std::complex<double>> buffer(std::size_t(chunk) * plan.bins());
    for (int first = 0; first < frames; first += chunk) {
        const int count = std::min(chunk, frames - first);
        // forward writes count frames of plan.bins() values each into buffer, reading from sample
        // first * hop; overlapAdd adds them back at that same offset into acc and windowSum.
        plan.forward(x.data() + first * hop, count, buffer.data());
        plan.overlapAdd(buffer.data(), count, acc.data() + first * hop,
                        windowSum.data() + first * hop);
    }
    // Division by the window sum comes once, after all chunks, because a sample near a chunk
    // border gets contributions from frames in both chunks.
    StftPlan::normalise(acc.data(), windowSum.data(), acc.size());
    // Comparing the vectors with QCOMPARE demands identical values, with no tolerance.
    QCOMPARE(acc, whole);
}

void TestSignal::invalidSizes()
{
    Transforms t;
    const std::vector<double> x(16, 0.0);
    // An n_fft of 1 and a hop of 0 are both refused with std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.stft_v2(x, 1, 1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.stft_v2(x, 8, 0));
    // A frame shorter than n_fft / 2 + 1 bins is refused rather than read past its end.
    const AVS_TaskProcessingStrategy::Spectrogram shortFrames(2,
                                                              std::vector<std::complex<double>>(3));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.istft_v2(shortFrames, 8, 2));
}

void TestSignal::normalization_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<std::vector<double>>("input");
    QTest::addColumn<std::vector<double>>("expected");
    // Empty input must pass without error, and all-zero input must stay zero rather than be
    // divided by a zero peak.
    QTest::newRow("empty") << std::vector<double>{} << std::vector<double>{};
    QTest::newRow("zeros") << std::vector<double>{0.0, 0.0, -0.0}
                           << std::vector<double>{0.0, 0.0, -0.0};
    // Samples are divided by the largest magnitude: a peak of 0.5 doubles everything, and for {-2,
    // 1} the peak is the magnitude 2 of the negative sample.
    QTest::newRow("peak 0.5") << std::vector<double>{0.5, -0.25, 0.1}
                              << std::vector<double>{1.0, -0.5, 0.2};
    QTest::newRow("-2 and 1") << std::vector<double>{-2.0, 1.0} << std::vector<double>{-1.0, 0.5};
    // NaN is left out of the peak search, so 0.25 sets the peak while the NaN stays NaN.
    QTest::newRow("NaN ignored") << std::vector<double>{nan, 0.25} << std::vector<double>{nan, 1.0};
}

void TestSignal::normalization()
{
    QFETCH(std::vector<double>, input);
    QFETCH(std::vector<double>, expected);
    Transforms().normalization(input);
    QCOMPARE(input.size(), expected.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // NaN never compares equal, so positions expected to be NaN are checked with isnan
        // instead.
        if (std::isnan(expected[i]))
            QVERIFY(std::isnan(input[i]));
        else
            QCOMPARE(input[i], expected[i]);
    }
}

void TestSignal::wavSmallFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("one.wav");
    WavFileWriter writer;
    // setBuffer takes one vector per channel; this is one channel of five samples.
    QVERIFY(writer.setBuffer({{0.0, 1.0, -1.0, 2.0, 0.5}}));
    QVERIFY(writer.saveWave(path.toStdString()));

    QByteArray expected;
    const auto add32 = [&](quint32 v) { expected.append(reinterpret_cast<const char *>(&v), 4); };
    const auto add16 = [&](quint16 v) { expected.append(reinterpret_cast<const char *>(&v), 2); };
    expected.append("RIFF");
    // RIFF size is the 36 header bytes after this field plus 5 * 2 = 10 data bytes, so 46; the
    // whole file is 8 + 46 = 54.
    add32(46);
    expected.append("WAVEfmt ");
    add32(16);
    add16(1);
    add16(1);
    // The expected header assumes the writer's rate is 44100 Hz when none is given; mono 16-bit
    // gives byte rate 44100 * 2 = 88200 and block align 2.
    add32(44100);
    add32(88200);
    add16(2);
    add16(16);
    expected.append("data");
    add32(10);
    // 2.0 clamps to 32767, -1.0 maps to -32767 rather than -32768, and 0.5 * 32767 = 16383.5
    // becomes 16383.
    for (qint16 v : {0, 32767, -32767, 32767, 16383})
        add16(quint16(v));
    QCOMPARE(expected.size(), 54);
    QCOMPARE(readAll(path), expected);
}

void TestSignal::wavConversion_data()
{
    QTest::addColumn<double>("sample");
    QTest::addColumn<int>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("1") << 1.0 << 32767;
    QTest::newRow("-1") << -1.0 << -32767;
    QTest::newRow("2") << 2.0 << 32767;
    QTest::newRow("-2") << -2.0 << -32767;
    QTest::newRow("0.5") << 0.5 << 16383;
    // -0.99999 * 32767 = -32766.67 and -0.00002 * 32767 = -0.66 both move toward zero, to -32766
    // and 0.
    QTest::newRow("-0.99999") << -0.99999 << -32766;
    QTest::newRow("-0.00002") << -0.00002 << 0;
    // NaN is written as 0; infinities clamp as any out-of-range value does.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("inf") << inf << 32767;
    QTest::newRow("-inf") << -inf << -32767;
}

void TestSignal::wavConversion()
{
    QFETCH(double, sample);
    QFETCH(int, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("c.wav");
    WavFileWriter writer;
    QVERIFY(writer.setBuffer({{sample}}));
    QVERIFY(writer.saveWave(path.toStdString()));
    const QByteArray bytes = readAll(path);
    // One mono sample: a 44-byte header plus 2 bytes, the sample sitting at offset 44.
    QCOMPARE(bytes.size(), 46);
    QCOMPARE(int(le16(bytes, 44)), value);
}

void TestSignal::wavStereo()
{
    QTemporaryDir dir;
    std::vector<std::vector<double>> audio(2, std::vector<double>(100));
    for (int i = 0; i < 100; ++i) {
        audio[0][i] = i / 100.0;
        audio[1][i] = -i / 200.0;
    }
    // The left channel rises from 0 to 0.99, the right falls from 0 to -0.495.
    AVS_SaveParams params{true, dir.filePath("s.wav").toStdString(), &audio, 44100};
    AVS_WAVFileSaveStrategy saver;
    QVERIFY(saver.save(params));

    const QByteArray bytes = readAll(dir.filePath("s.wav"));
    // 100 frames * 2 channels * 2 bytes = 400 data bytes, RIFF size 436, file 444, byte rate 44100
    // * 4 = 176400 and block align 4.
    QCOMPARE(bytes.size(), 444);
    QCOMPARE(le32(bytes, 4), 436u);
    QCOMPARE(le16(bytes, 22), qint16(2));
    QCOMPARE(le32(bytes, 28), 176400u);
    QCOMPARE(le16(bytes, 32), qint16(4));
    QCOMPARE(le32(bytes, 40), 400u);
    // Frame by frame: left, right.
    QCOMPARE(le16(bytes, 44 + 4 * 50), WavFileWriter::toPcm16(0.5));
    QCOMPARE(le16(bytes, 44 + 4 * 50 + 2), WavFileWriter::toPcm16(-0.25));

    // No channels, or no audio at all, is refused.
    std::vector<std::vector<double>> none;
    AVS_SaveParams empty{true, dir.filePath("e.wav").toStdString(), &none, 44100};
    QVERIFY(!saver.save(empty));
    // A null audio pointer is refused too.
    empty.audio = nullptr;
    QVERIFY(!saver.save(empty));
    // Neither refusal may leave a file behind.
    QVERIFY(!QFile::exists(dir.filePath("e.wav")));
}

void TestSignal::wavMissingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/x.wav");
    WavFileWriter writer;
    QVERIFY(writer.setBuffer({{0.1, 0.2}}));
    // Saving into a folder that does not exist fails and creates nothing.
    QVERIFY(!writer.saveWave(path.toStdString()));
    QVERIFY(!QFile::exists(path));
}

void TestSignal::wavRiffLimits_data()
{
    QTest::addColumn<quint64>("channels");
    QTest::addColumn<quint64>("frames");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("fits");
    // The RIFF size field is 32 bits and holds 36 + data bytes, so 16-bit stereo at 4 bytes a
    // frame fits at most (0xffffffff - 36) / 4 frames.
    const quint64 maxStereo = (0xffffffffull - 36) / 4;
    QTest::newRow("largest stereo") << quint64(2) << maxStereo << 44100 << true;
    QTest::newRow("one frame more") << quint64(2) << maxStereo + 1 << 44100 << false;
    // 7 * 3600 * 44100 = 1,111,320,000 frames make 4,445,280,000 data bytes, above 0xffffffff.
    QTest::newRow("7 hours stereo") << quint64(2) << quint64(7) * 3600 * 44100 << 44100 << false;
    // INT_MAX samples a second times 4 bytes a frame cannot fit a 32-bit byte rate.
    QTest::newRow("byte rate overflows") << quint64(2) << quint64(10) << INT_MAX << false;
    // 40000 channels fit the 16-bit channel field, but a block align of 40000 * 2 = 80000 bytes
    // does not.
    QTest::newRow("channel count too large") << quint64(40000) << quint64(1) << 44100 << false;
}

void TestSignal::wavRiffLimits()
{
    QFETCH(quint64, channels);
    QFETCH(quint64, frames);
    QFETCH(int, rate);
    QFETCH(bool, fits);
    QCOMPARE(WavFileWriter::fitsRiffLimits(channels, frames, rate), fits);
}

QTEST_GUILESS_MAIN(TestSignal)
#include "tst_signal.moc"
