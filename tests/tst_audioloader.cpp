#include "AVS_QTLoaderFile.h"
#include "DecodedRange.h"
#include "FfmpegAudioDecoder.h"
#include "TestFixtures.h"

#include <QAudioBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
using Channels = std::vector<std::vector<double>>;

// The 16-bit samples of a PCM WAV file's data chunk, interleaved.
std::vector<qint16> wavSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    int at = 12;
    while (at + 8 <= bytes.size()) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "data") {
            std::vector<qint16> samples(size / 2);
            memcpy(samples.data(), bytes.constData() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// A stereo 16-bit buffer of `frames` frames whose left sample n is (offset + n) and right sample
// is -(offset + n), stamped with the given start time in microseconds.
QAudioBuffer rampBuffer(int offset, int frames, qint64 startUs, int rate = 44100, int channels = 2)
{
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    QByteArray data(frames * channels * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(data.data());
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            samples[n * channels + c] = qint16(c ? -(offset + n) : offset + n);
    return QAudioBuffer(data, format, startUs);
}

qint64 stampOf(int frame)
{
    return qRound64(frame * 1e6 / 44100);
}

// Videos whose sound starts 0.48 s after the picture, as recordings often do; the sound is
// silent but for a 1 kHz burst at 1.2 s of file time.
constexpr qint64 markerSample = 52920;

QString makeLateSound(const QString &dir, const QString &fileName, const QStringList &encoding)
{
    const QString path = QDir(dir).filePath(fileName);
    const bool ok = TestFixtures::runFfmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=3", "-itsoffset",
                    "0.48", "-f", "lavfi", "-i",
                    "aevalsrc=exprs=if(between(t\\,0.72\\,0.74)\\,0.8*sin(2*PI*1000*t)\\,0)"
                    ":s=44100:d=2.52:c=stereo"} +
        encoding + QStringList{path});
    return ok ? path : QString();
}

// The first sample that stands out of the silence; -1 when none does.
qint64 markerIn(const std::vector<double> &channel)
{
    for (std::size_t i = 0; i < channel.size(); ++i) {
        if (std::abs(channel[i]) > 0.3)
            return qint64(i);
    }
    return -1;
}

// While it lives, the loader finds no ffmpeg and decodes with the multimedia framework.
class FrameworkOnly
{
public:
    FrameworkOnly()
        : m_saved(qgetenv("MIRAVO_FFMPEG"))
    {
        qputenv("MIRAVO_FFMPEG", "/nonexistent/ffmpeg");
    }
    ~FrameworkOnly()
    {
        if (m_saved.isEmpty())
            qunsetenv("MIRAVO_FFMPEG");
        else
            qputenv("MIRAVO_FFMPEG", m_saved);
    }

private:
    QByteArray m_saved;
};

// ffmpeg's own decode of a range: the whole file decoded, then cut (an output seek).
Channels ffmpegDecode(const QString &path, qint64 startMs, qint64 endMs)
{
    QProcess ffmpeg;
    ffmpeg.start(TestFixtures::ffmpegPath(), {"-nostdin", "-loglevel", "error", "-i", path, "-ss",
                                              QString::number(startMs / 1000.0, 'f', 3), "-t",
                                              QString::number((endMs - startMs) / 1000.0, 'f', 3),
                                              "-f", "f32le", "-ar", "44100", "-ac", "2", "pipe:1"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const auto *floats = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype frames = bytes.size() / 8;
    Channels channels(2, std::vector<double>(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        channels[0][i] = floats[2 * i];
        channels[1][i] = floats[2 * i + 1];
    }
    return channels;
}

// How many samples `a` lags behind `b`, searched within +-maxLag.
int lagBetween(const std::vector<double> &a, const std::vector<double> &b, int maxLag)
{
    const qsizetype n = qsizetype(std::min(a.size(), b.size()));
    int best = 0;
    double bestSum = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (qsizetype i = std::max<qsizetype>(0, -lag); i < n && i + lag < n; i += 2)
            sum += b[i] * a[i + lag];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Expects the loader to fail with its one failure text.
void verifyFails(const QString &path)
{
    AVS_QTLoaderFile loader;
    try {
        loader.loadFile(path.toStdString(), 0, 5000);
        QFAIL("no exception");
    } catch (const std::exception &e) {
        QCOMPARE(QString(e.what()), QString("Failed to open audio file!"));
    }
}
} // namespace

// Decoding files made with ffmpeg, through ffmpeg and through the multimedia framework.
class TestAudioLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeFileMatchesSamples();
    void rangeIsExact_data();
    void rangeIsExact();
    void formatsMatchFfmpeg_data();
    void formatsMatchFfmpeg();
    void rangePastEnd();
    void stopEndsTheFfmpegDecode();
    void stopEndsTheFrameworkDecode_data();
    void stopEndsTheFrameworkDecode();
    void workerThread();
    void quitFromOutsideIsNoDecode();
    void convertedInputs_data();
    void convertedInputs();
    void videoWithoutSound();
    void rangeTrimsBuffers();
    void rangePlacesByStamp();
    void rangeRefusesFormats();
    void failures_data();
    void failures();

private:
    QTemporaryDir m_dir;
    QString m_ramp; // 3 s, 44.1 kHz stereo, sample n of the left channel = (n mod 20000) - 10000
    std::vector<qint16> m_rampSamples;
    QMap<QString, QString> m_lateSound; // "ts", "mkv", "ps": see makeLateSound
};

void TestAudioLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ramp = m_dir.filePath("ramp.wav");
    QVERIFY(TestFixtures::runFfmpeg(
        {"-f", "lavfi", "-i",
         "aevalsrc=exprs=(mod(n\\,20000)-10000)/32768|(9000-mod(n\\,18000))/32768"
         ":s=44100:d=3",
         "-c:a", "pcm_s16le", m_ramp}));
    m_rampSamples = wavSamples(m_ramp);
    QCOMPARE(m_rampSamples.size(), std::size_t(2 * 3 * 44100));

    m_lateSound["ts"] =
        makeLateSound(m_dir.path(), "late.ts", {"-c:v", "libx264", "-c:a", "aac", "-f", "mpegts"});
    m_lateSound["mkv"] =
        makeLateSound(m_dir.path(), "late.mkv", {"-c:v", "libx264", "-c:a", "aac"});
    m_lateSound["ps"] =
        makeLateSound(m_dir.path(), "late.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
    m_lateSound["avi"] = m_dir.filePath("ramp.avi");
    QVERIFY(TestFixtures::runFfmpeg({"-i", m_ramp, "-c:a", "pcm_s16le", m_lateSound["avi"]}));
}

void TestAudioLoader::wholeFileMatchesSamples()
{
    AVS_QTLoaderFile loader;
    const Channels channels = loader.loadFile(m_ramp.toStdString(), 0, 3000);
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[0].size(), std::size_t(3 * 44100));
    QCOMPARE(channels[1].size(), channels[0].size());
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            if (channels[c][i] != m_rampSamples[2 * i + c] / 32768.0)
                QFAIL(qPrintable(QString("sample %1 channel %2").arg(i).arg(c)));
        }
    }
}

// The framework's decoder and the ffmpeg path that stands in for it keep the same samples, in
// file time: a sound that starts after the picture keeps its place, with silence before it.
void TestAudioLoader::rangeIsExact_data()
{
    QTest::addColumn<QString>("input"); // "ramp" ("avi": in AVI), or a late-sound video: "ts",
                                        // "mkv", "ps"
    QTest::addColumn<bool>("ffmpeg");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<qint64>("firstSample"); // the file's sample at index 0 of the result
    QTest::addColumn<qint64>("length");
    for (const bool ffmpeg : {false, true}) {
        const QString path = ffmpeg ? "ffmpeg: " : "framework: ";
        QTest::newRow(qPrintable(path + "1000 to 2000"))
            << "ramp" << ffmpeg << qint64(1000) << qint64(2000) << qint64(44100) << qint64(44100);
        QTest::newRow(qPrintable(path + "odd times"))
            << "ramp" << ffmpeg << qint64(333) << qint64(1777) << qint64(14685) << qint64(63680);
        QTest::newRow(qPrintable(path + "end past the audio"))
            << "ramp" << ffmpeg << qint64(2500) << qint64(9000) << qint64(110250) << qint64(22050);
        QTest::newRow(qPrintable(path + "from the start"))
            << "ramp" << ffmpeg << qint64(0) << qint64(10) << qint64(0) << qint64(441);
    }
    // The framework cannot read MPEG-TS and MPEG-PS here; both paths read Matroska.
    const QList<std::pair<QString, bool>> lateSound{{"ts", true}, {"mkv", true}, {"mkv", false}};
    for (const auto &[input, ffmpeg] : lateSound) {
        const QString path = QString(ffmpeg ? "ffmpeg: " : "framework: ") + input;
        QTest::newRow(qPrintable(path + " from 0"))
            << input << ffmpeg << qint64(0) << qint64(2500) << qint64(0) << qint64(110250);
        QTest::newRow(qPrintable(path + " from 1 s"))
            << input << ffmpeg << qint64(1000) << qint64(2500) << qint64(44100) << qint64(66150);
        QTest::newRow(qPrintable(path + " from inside the gap"))
            << input << ffmpeg << qint64(200) << qint64(2000) << qint64(8820) << qint64(79380);
        QTest::newRow(qPrintable(path + " inside the gap"))
            << input << ffmpeg << qint64(100) << qint64(400) << qint64(4410) << qint64(13230);
    }
    QTest::newRow("ffmpeg: ps from 0")
        << "ps" << true << qint64(0) << qint64(2500) << qint64(0) << qint64(110250);
    // AVI is read from its start (its seek is not exact for MP3); the range is cut all the same.
    QTest::newRow("ffmpeg: ramp in avi, from 2.5 s")
        << "avi" << true << qint64(2500) << qint64(3000) << qint64(110250) << qint64(22050);
}

void TestAudioLoader::rangeIsExact()
{
    QFETCH(QString, input);
    QFETCH(bool, ffmpeg);
    QFETCH(qint64, startMs);
    QFETCH(qint64, endMs);
    QFETCH(qint64, firstSample);
    QFETCH(qint64, length);
    const QString path = input == "ramp" ? m_ramp : m_lateSound.value(input);
    const bool ramp = input == "ramp" || input == "avi";
    QVERIFY(!path.isEmpty());
    Channels channels;
    if (ffmpeg) {
        QCOMPARE(
            FfmpegAudioDecoder::decode(path, startMs * 441 / 10, endMs * 441 / 10, {}, channels),
            FfmpegAudioDecoder::Outcome::Decoded);
    } else {
        FrameworkOnly framework;
        AVS_QTLoaderFile loader;
        channels = loader.loadFile(path.toStdString(), startMs, endMs);
    }
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(qint64(channels[0].size()), length);
    QCOMPARE(qint64(channels[1].size()), length);
    if (ramp) {
        for (qint64 i : {qint64(0), qint64(1), length / 2, length - 1}) {
            QCOMPARE(channels[0][i], m_rampSamples[2 * (firstSample + i)] / 32768.0);
            QCOMPARE(channels[1][i], m_rampSamples[2 * (firstSample + i) + 1] / 32768.0);
        }
        return;
    }
    // The burst lands at its file time, to a millisecond (the containers' own rounding).
    const qint64 expected = markerSample - firstSample;
    const qint64 found = markerIn(channels[0]);
    if (expected >= length) {
        QCOMPARE(found, qint64(-1));
        QCOMPARE(channels[0], std::vector<double>(length, 0.0));
    } else {
        QVERIFY2(std::abs(found - expected) <= 44,
                 qPrintable(QString("burst at %1, expected at %2").arg(found).arg(expected)));
    }
    QCOMPARE(markerIn(channels[1]), found);
}

// The samples of every format are ffmpeg's, in the file's time: the encoder delay that an MP3's
// Info header or an M4A's edit list declares is gone, and a 48 kHz source is resampled in step.
// Matroska gives its times in whole milliseconds: a range from inside it lies within one of the
// same stretch of a range from the file's start.
void TestAudioLoader::formatsMatchFfmpeg_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<bool>("exact"); // else within a millisecond of the range from 0
    const QList<std::pair<QString, QStringList>> formats{
        {"info.mp3", {"-c:a", "libmp3lame"}},
        {"plain.mp3", {"-c:a", "libmp3lame", "-write_xing", "0"}},
        {"song.m4a", {"-c:a", "aac"}},
        {"raw.aac", {"-c:a", "aac", "-f", "adts"}},
        {"song.opus", {"-c:a", "libopus"}},
        {"song.ogg", {"-c:a", "libvorbis"}},
        {"song.flac", {"-c:a", "flac"}},
        {"song.wav", {"-c:a", "pcm_s16le"}},
    };
    for (const auto &[fileName, encoding] : formats) {
        QTest::newRow(qPrintable(fileName + " from 0"))
            << fileName << encoding << qint64(0) << qint64(1000) << true;
        QTest::newRow(qPrintable(fileName + " from the middle"))
            << fileName << encoding << qint64(4234) << qint64(5345) << true;
    }
    // Its start time is -7 ms (the encoder's pre-skip, rounded).
    QTest::newRow("opus in song.mka from the middle")
        << "song.mka" << QStringList{"-c:a", "libopus"} << qint64(4234) << qint64(5345) << false;
}

void TestAudioLoader::formatsMatchFfmpeg()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, encoding);
    QFETCH(qint64, startMs);
    QFETCH(qint64, endMs);
    QFETCH(bool, exact);
    const QString path = m_dir.filePath(fileName);
    if (!QFile::exists(path)) {
        // A sweep: no two places sound alike, so the lag found is the only one.
        QVERIFY(TestFixtures::runFfmpeg(
            QStringList{"-f", "lavfi", "-i",
                        "aevalsrc=0.5*sin(2*PI*(150*t+300*t*t))|0.4*sin(2*PI*(400*t+200*t*t))"
                        ":s=44100:d=6"} +
            encoding + QStringList{path}));
    }
    AVS_QTLoaderFile loader;
    Channels expected;
    if (exact) {
        expected = ffmpegDecode(path, startMs, endMs);
    } else {
        expected = loader.loadFile(path.toStdString(), 0, endMs);
        for (auto &channel : expected)
            channel.erase(channel.begin(), channel.begin() + startMs * 441 / 10);
    }
    QCOMPARE(expected.size(), std::size_t(2));

    const Channels channels = loader.loadFile(path.toStdString(), startMs, endMs);
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[0].size(), expected[0].size());
    const int allowed = exact ? 2 : 45; // a millisecond is 44.1 samples
    for (int c = 0; c < 2; ++c) {
        const int lag = lagBetween(channels[c], expected[c], 1500);
        QVERIFY2(std::abs(lag) <= allowed,
                 qPrintable(QString("channel %1 late by %2").arg(c).arg(lag)));
    }
    if (!exact)
        return;
    // The same samples, not only in the same place (AAC's noise substitution aside).
    double worst = 0;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        worst = std::max(worst, std::abs(channels[0][i] - expected[0][i]));
    QVERIFY2(worst < 0.01, qPrintable(QString::number(worst)));
}

void TestAudioLoader::rangePastEnd()
{
    AVS_QTLoaderFile loader;
    QVERIFY(loader.loadFile(m_ramp.toStdString(), 5000, 6000).empty());
    QVERIFY(loader.loadFile(m_ramp.toStdString(), 2000, 1000).empty());
    Channels channels{{1.0}};
    QCOMPARE(FfmpegAudioDecoder::decode(m_ramp, 5 * 44100, 6 * 44100, {}, channels),
             FfmpegAudioDecoder::Outcome::Decoded);
    QVERIFY(channels.empty());
}

// Stop while ffmpeg decodes (here a stand-in that never ends): the child is killed and the
// loader ends as an interrupted decode, as the framework's path does.
void TestAudioLoader::stopEndsTheFfmpegDecode()
{
    const QString pidFile = m_dir.filePath("stand-in.pid");
    const QString standIn = TestFixtures::makeScript(m_dir.path(), "slow-ffmpeg",
                                                     "echo $$ > '" + pidFile +
                                                         "'\n"
                                                         "exec sleep 60");
    // The framework cannot read text: the loader turns to ffmpeg.
    const QString text = m_dir.filePath("words.wav");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no sound in here\n");
    file.close();

    for (const bool abort : {false, true}) {
        QFile::remove(pidFile);
        qputenv("MIRAVO_FFMPEG", standIn.toLocal8Bit());
        std::atomic<bool> flag{false};
        AVS_QTLoaderFile loader;
        (abort ? loader.abortFlag : loader.stopFlag) = &flag;
        QString failure;
        QThread *thread = QThread::create([&] {
            try {
                loader.loadFile(text.toStdString(), 0, 3000);
            } catch (const std::exception &e) {
                failure = e.what();
            }
        });
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0, 30000);
        flag = true;
        QVERIFY(thread->wait(30000));
        delete thread;
        qunsetenv("MIRAVO_FFMPEG");
        QCOMPARE(failure, QString("Audio decoding was interrupted!"));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QVERIFY(!TestFixtures::processAlive(pid.readAll().trimmed().toLongLong()));
    }

    // A stop asked before the decode ends it, however soon ffmpeg would be done: the ramp
    // decodes well within one slice of the wait.
    for (const bool abort : {false, true}) {
        std::atomic<bool> flag{true};
        AVS_QTLoaderFile loader;
        (abort ? loader.abortFlag : loader.stopFlag) = &flag;
        try {
            loader.loadFile(m_ramp.toStdString(), 0, 3000);
            QFAIL("no exception");
        } catch (const std::exception &e) {
            QCOMPARE(QString(e.what()), QString("Audio decoding was interrupted!"));
        }
    }
}

// The framework's decode (ffmpeg does not start) reads the flags too, set before it or while
// it runs, however soon it would be done.
void TestAudioLoader::stopEndsTheFrameworkDecode_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<bool>("during");
    QTest::newRow("stop flag, set before") << false << false;
    QTest::newRow("stop flag, set during") << false << true;
    QTest::newRow("abort flag, set before") << true << false;
    QTest::newRow("abort flag, set during") << true << true;
}

void TestAudioLoader::stopEndsTheFrameworkDecode()
{
    QFETCH(bool, abort);
    QFETCH(bool, during);
    FrameworkOnly framework;
    std::atomic<bool> flag{!during};
    AVS_QTLoaderFile loader;
    (abort ? loader.abortFlag : loader.stopFlag) = &flag;
    // Posted now, it runs in the first event loop of the load: the framework decoder's.
    QObject context; // a call not run by the end of the test is dropped
    if (during)
        QTimer::singleShot(0, &context, [&flag] { flag = true; });
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^ffmpeg failed, decoding with QAudioDecoder "));
    try {
        loader.loadFile(m_ramp.toStdString(), 0, 3000);
        QFAIL("no exception");
    } catch (const std::exception &e) {
        QCOMPARE(QString(e.what()), QString("Audio decoding was interrupted!"));
    }
    QVERIFY(flag);
}

// A shutdown quits every event loop of the worker thread, the framework decoder's among them:
// what came so far is not the range, and must not pass for it.
void TestAudioLoader::quitFromOutsideIsNoDecode()
{
    FrameworkOnly framework;
    Channels channels;
    QString failure;
    QThread *thread = QThread::create([&] {
        QTimer::singleShot(0, [] { QThread::currentThread()->quit(); });
        try {
            AVS_QTLoaderFile loader;
            channels = loader.loadFile(m_ramp.toStdString(), 0, 3000);
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    thread->start();
    QVERIFY(thread->wait(120000));
    delete thread;
    QCOMPARE(failure, QString("Audio decoding was interrupted!"));
    QVERIFY(channels.empty());
}

void TestAudioLoader::workerThread()
{
    // The engine calls the loader on its worker thread, which runs the decoder's loop itself.
    Channels channels;
    QString failure;
    QThread *thread = QThread::create([&] {
        try {
            AVS_QTLoaderFile loader;
            channels = loader.loadFile(m_ramp.toStdString(), 1000, 2000);
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    thread->start();
    QVERIFY(thread->wait(120000));
    delete thread;
    QCOMPARE(failure, QString());
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[0].size(), std::size_t(44100));
    QCOMPARE(channels[0][0], m_rampSamples[2 * 44100] / 32768.0);
}

void TestAudioLoader::convertedInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("seconds");
    QTest::newRow("mono wav") << "mono" << 2.0;
    QTest::newRow("48 kHz wav") << "48k" << 2.0;
    QTest::newRow("mp4 with aac") << "mp4" << 2.0;
    // The framework has no demuxer for these here: ffmpeg decodes them.
    QTest::newRow("mpeg-ts") << "mpeg-ts" << 2.0;
    QTest::newRow("mpeg-ps") << "mpeg-ps" << 2.0;
}

void TestAudioLoader::convertedInputs()
{
    QFETCH(QString, kind);
    QFETCH(double, seconds);
    QString path;
    if (kind == "mono")
        path = TestFixtures::makeWav(m_dir.path(), "mono.wav", seconds, 44100, 1);
    else if (kind == "48k")
        path = TestFixtures::makeWav(m_dir.path(), "48k.wav", seconds, 48000, 2);
    else if (kind == "mp4")
        path = TestFixtures::makeVideo(m_dir.path(), "sound.mp4", seconds);
    else
        path = TestFixtures::makeSample(m_dir.path(), kind, seconds);
    QVERIFY(!path.isEmpty());

    AVS_QTLoaderFile loader;
    const Channels channels = loader.loadFile(path.toStdString(), 0, qint64(seconds * 1000));
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[1].size(), channels[0].size());
    const double expected = seconds * 44100;
    QVERIFY2(std::abs(double(channels[0].size()) - expected) <= 0.02 * expected,
             qPrintable(QString::number(channels[0].size())));
    double peak = 0.0;
    for (double v : channels[0])
        peak = std::max(peak, std::abs(v));
    QVERIFY(peak > 0.05 && peak <= 1.0);
    if (kind == "mono") {
        QCOMPARE(channels[0].size(), std::size_t(expected));
        QCOMPARE(channels[0], channels[1]);
    }
}

void TestAudioLoader::videoWithoutSound()
{
    const QString path = TestFixtures::makeVideo(m_dir.path(), "silent.mp4", 1.0, false);
    QVERIFY(!path.isEmpty());
    // The decoder reports an error once it has started, and ffmpeg finds no sound stream either.
    verifyFails(path);
}

void TestAudioLoader::rangeTrimsBuffers()
{
    // Buffers of 1000 frames; the range [1500, 3700) cuts into the second and the fourth.
    DecodedRange range(1500, 3700);
    for (int k = 0; k < 6 && !range.done(); ++k)
        QVERIFY(range.add(rampBuffer(k * 1000, 1000, stampOf(k * 1000))));
    QVERIFY(range.done());
    const Channels channels = range.take();
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[0].size(), std::size_t(2200));
    QCOMPARE(channels[1].size(), std::size_t(2200));
    for (int i : {0, 499, 500, 2199}) {
        QVERIFY(qAbs(channels[0][i] * 32768 - (1500 + i)) < 1.0);
        QCOMPARE(channels[1][i], -channels[0][i]);
    }
}

void TestAudioLoader::rangePlacesByStamp()
{
    // A stamp one sample off is rounding: the stream stays continuous.
    DecodedRange jitter(0, 300);
    QVERIFY(jitter.add(rampBuffer(0, 100, stampOf(0))));
    QVERIFY(jitter.add(rampBuffer(100, 100, stampOf(101))));
    QVERIFY(jitter.add(rampBuffer(200, 100, stampOf(199))));
    Channels channels = jitter.take();
    QCOMPARE(channels[0].size(), std::size_t(300));
    for (int i = 0; i < 300; ++i)
        QVERIFY(qAbs(channels[0][i] * 32768 - i) < 0.5);

    // A real gap of 10 ms stays silent; the buffer after it sits at its stamp.
    DecodedRange gap(0, 1000);
    QVERIFY(gap.add(rampBuffer(1, 100, stampOf(0))));
    QVERIFY(gap.add(rampBuffer(1, 100, stampOf(541))));
    channels = gap.take();
    QCOMPARE(channels[0].size(), std::size_t(641));
    QCOMPARE(channels[0][300], 0.0);
    QVERIFY(channels[0][541] != 0.0);

    // The sound starts after the range, or a gap reaches past its end: silence up to the end.
    DecodedRange before(100, 400);
    QVERIFY(before.add(rampBuffer(1, 100, stampOf(1000))));
    QVERIFY(before.done());
    QCOMPARE(before.take(), Channels(2, std::vector<double>(300, 0.0)));
    DecodedRange gapToEnd(0, 1000);
    QVERIFY(gapToEnd.add(rampBuffer(1, 100, stampOf(0))));
    QVERIFY(gapToEnd.add(rampBuffer(1, 100, stampOf(1500))));
    QVERIFY(gapToEnd.done());
    channels = gapToEnd.take();
    QCOMPARE(channels[0].size(), std::size_t(1000));
    QVERIFY(channels[0][99] != 0.0);
    QCOMPARE(channels[0][100], 0.0);
    QCOMPARE(channels[0][999], 0.0);

    // The sound ended before the range: no channels.
    DecodedRange early(5000, 6000);
    QVERIFY(early.add(rampBuffer(0, 1000, stampOf(0))));
    QVERIFY(!early.done());
    QVERIFY(early.take().empty());
}

void TestAudioLoader::rangeRefusesFormats()
{
    DecodedRange otherRate(0, 1000);
    QVERIFY(!otherRate.add(rampBuffer(0, 100, 0, 48000)));
    DecodedRange channelChange(0, 1000);
    QVERIFY(channelChange.add(rampBuffer(0, 100, stampOf(0))));
    QVERIFY(!channelChange.add(rampBuffer(100, 100, stampOf(100), 44100, 1)));
}

void TestAudioLoader::failures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << "notes.txt" << QByteArray("just some words\n");
    QTest::newRow("text named wav") << "fake.wav" << QByteArray("RIFF....not a wave at all");
    QTest::newRow("missing") << "missing.wav" << QByteArray();
}

void TestAudioLoader::failures()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(fileName);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    verifyFails(path);
}

QTEST_GUILESS_MAIN(TestAudioLoader)
#include "tst_audioloader.moc"
