#include "EncoderTrial.h"
#include "FFMPEG_Strategy.h"
#include "SR_VideoOutput.h"
#include "TestFixtures.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {
// The file a trialProgram in dir adds its pid to, a line each time it starts.
QString trialStarts(const QTemporaryDir &dir)
{
    return dir.filePath("starts");
}

// A stand-in for ffmpeg in dir that logs its start, then runs body.
QString trialProgram(const QTemporaryDir &dir, const QString &body)
{
    return TestFixtures::makeScript(dir.path(), "ffmpeg",
                                    "echo $$ >> '" + trialStarts(dir) + "'\n" + body);
}

// Puts the trials' time limit back as it was when this goes.
auto keepTrialTimeout()
{
    return qScopeGuard([saved = EncoderTrial::timeoutMs] { EncoderTrial::timeoutMs = saved; });
}
} // namespace

// The ffmpeg runner: reading standard error, the probe texts and real runs; trials of encoders.
class TestFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void standardError_data();
    void standardError();
    void pictureSize_data();
    void pictureSize();
    void thumbnailBytes();
    void realFfmpeg();
    void missingExecutable();
    void stoppingSilentChild();
    void cancelFromProgress();
    void probeTimeLimit();
    void encoderTrial_data();
    void encoderTrial();
    void encoderTrialOncePerRun_data();
    void encoderTrialOncePerRun();
};

Q_DECLARE_METATYPE(EncoderTrial::Answer)

using Chunks = QList<QByteArray>;
using Ratios = QList<float>;

// Chunks as Debian's ffmpeg 5.1 writes them: header lines end in "\n", progress lines in "\r".
void TestFfmpeg::standardError_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<Ratios>("ratios");
    QTest::addColumn<bool>("success");

    const QByteArray dur100 = "  Duration: 00:01:40.00, start: 0.000000, bitrate: 97 kb/s\n";
    const QByteArray dur10 = "  Duration: 00:00:10.00, start: 0.000000, bitrate: 97 kb/s\n";
    const QByteArray header = "Output #0, wav, to 'out.wav':\n";
    auto timeLine = [](const char *clock) {
        return QByteArray("size=     174kB time=") + clock +
               " bitrate= 705.9kbits/s speed=88x    \r";
    };

    QTest::newRow("duration, then time")
        << Chunks{dur100, timeLine("00:00:25.00")} << 0 << qint64(100000) << Ratios{0.25f} << false;
    QTest::newRow("two time lines in one chunk: the first counts")
        << Chunks{dur10, timeLine("00:00:05.00") + timeLine("00:00:06.00")} << 0 << qint64(10000)
        << Ratios{0.5f} << false;
    QTest::newRow("one signal per chunk")
        << Chunks{dur10, timeLine("00:00:02.00"), timeLine("00:00:04.00")} << 0 << qint64(10000)
        << Ratios{0.2f, 0.4f} << false;
    QTest::newRow("N/A values match nothing")
        << Chunks{"  Duration: N/A, bitrate: N/A\n",
                  "size=N/A time=N/A bitrate=N/A speed=N/A    \r"}
        << 0 << qint64(0) << Ratios{} << false;
    QTest::newRow("negative time matches nothing")
        << Chunks{dur10, timeLine("-00:00:00.02")} << 0 << qint64(10000) << Ratios{} << false;
    QTest::newRow("time before any duration: no signal")
        << Chunks{timeLine("00:00:01.00")} << 0 << qint64(0) << Ratios{} << false;
    QTest::newRow("duration and time in one chunk use the new duration")
        << Chunks{dur100, dur10 + timeLine("00:00:05.00")} << 0 << qint64(10000) << Ratios{0.5f}
        << false;
    QTest::newRow("time past the duration is clamped")
        << Chunks{dur10 + timeLine("00:00:10.02")} << 0 << qint64(10000) << Ratios{1.0f} << false;
    QTest::newRow("header and exit 0")
        << Chunks{dur10, header} << 0 << qint64(10000) << Ratios{} << true;
    QTest::newRow("header and exit 1")
        << Chunks{dur10, header} << 1 << qint64(10000) << Ratios{} << false;
    // A WAV on a full disk: ffmpeg reports the trailer it could not write, then exits with 0.
    QTest::newRow("no space left, exit 0")
        << Chunks{dur10, header,
                  timeLine("00:00:00.02") +
                      "Error writing trailer of out.wav: No space left on device\n"}
        << 0 << qint64(10000) << Ratios{0.002f} << false;
    QTest::newRow("no header, exit 0")
        << Chunks{dur10, timeLine("00:00:05.00"), "video:0kB audio:174kB\n"} << 0 << qint64(10000)
        << Ratios{0.5f} << false;
    QTest::newRow("header split after the comma")
        << Chunks{"Output #0,", " wav, to 'out.wav':\n"} << 0 << qint64(0) << Ratios{} << true;
    QTest::newRow("duration split mid-word")
        << Chunks{"  Durat", "ion: 00:00:10.00, start: 0.000000\n"} << 0 << qint64(10000)
        << Ratios{} << false;
    QTest::newRow("unfinished last line is read at the end")
        << Chunks{dur10, "Output #0, wav, to 'out.wav':"} << 0 << qint64(10000) << Ratios{} << true;
    QTest::newRow("overwrite refused")
        << Chunks{dur10,
                  "File 'out.wav' already exists. Overwrite? [y/N] Not overwriting - exiting\n"}
        << 1 << qint64(10000) << Ratios{} << false;
    // Single precision: long inputs land on a grid, truncation can drop a millisecond.
    QTest::newRow("10:00:00.03") << Chunks{"  Duration: 10:00:00.03, start: 0\n"} << 0
                                 << qint64(36000032) << Ratios{} << false;
    QTest::newRow("00:00:08.03") << Chunks{"  Duration: 00:00:08.03, start: 0\n"} << 0
                                 << qint64(8029) << Ratios{} << false;
    QTest::newRow("00:03:25.47") << Chunks{"  Duration: 00:03:25.47, start: 0\n"} << 0
                                 << qint64(205470) << Ratios{} << false;
}

void TestFfmpeg::standardError()
{
    QFETCH(Chunks, chunks);
    QFETCH(int, exitCode);
    QFETCH(qint64, duration);
    QFETCH(Ratios, ratios);
    QFETCH(bool, success);

    FFMPEG_Strategy runner;
    runner.mode = 2;
    QSignalSpy spy(&runner, &FFMPEG_Strategy::progress);
    for (const QByteArray &chunk : chunks)
        runner.feedStandardError(chunk);
    runner.completeRun(QProcess::NormalExit, exitCode);

    QCOMPARE(runner.durationMs, duration);
    QCOMPARE(spy.size(), ratios.size());
    for (int i = 0; i < spy.size(); ++i) {
        QCOMPARE(spy.at(i).at(0).toFloat(), ratios.at(i));
        QCOMPARE(spy.at(i).at(1).toInt(), 2);
    }
    QCOMPARE(runner.success, success);
}

void TestFfmpeg::pictureSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");

    QTest::newRow("plain video line")
        << "Input #0\n  Stream #0:0: Video: h264 (High), yuv420p, 1920x1080 [SAR 1:1 DAR 16:9], "
           "25 fps\n"
        << QSize(1920, 1080);
    QTest::newRow("codec tag before the size")
        << "  Duration: 00:00:02.00, start: 0.000000, bitrate: 97 kb/s\n"
           "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), "
           "yuv420p(progressive), 64x36 [SAR 1:1 DAR 16:9], 12 kb/s, 30 fps\n"
           "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz\n"
        << QSize(64, 36);
    QTest::newRow("audio only")
        << "  Duration: 00:00:02.00, bitrate: 1411 kb/s\n"
           "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 2 channels\n"
        << QSize(-1, -1);
    QTest::newRow("cover picture first")
        << "  Stream #0:0: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), "
           "600x600 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)\n"
           "  Stream #0:1: Video: prores (HQ) (apch / 0x68637061), yuv422p10le(tv, bt709, top "
           "coded first (swapped)), 720x576, 98304 kb/s, SAR 64:45 DAR 16:9, 25 fps (default)\n"
        << QSize(720, 576);
    QTest::newRow("empty") << QString() << QSize(-1, -1);
    QTest::newRow("width beyond int") << "  Stream #0:0: Video: rawvideo, rgb24, 99999999999x36\n"
                                      << QSize(0, 36);
}

void TestFfmpeg::pictureSize()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    FFMPEG_Strategy runner;
    runner.probeText = text;
    QCOMPARE(runner.getSize(), size);
}

void TestFfmpeg::thumbnailBytes()
{
    FFMPEG_Strategy runner;
    const QImage empty = runner.ThumbnailImage(0, 0);
    QCOMPARE(empty.size(), QSize(160, 90));
    QCOMPARE(empty.format(), QImage::Format_RGB888);
    QCOMPARE(empty.pixel(159, 89), qRgb(0, 0, 0));

    // One and a half lines of white: the rest stays black.
    runner.stdoutData = QByteArray(480 + 240, char(0xff));
    const QImage partial = runner.ThumbnailImage(0, 0);
    QCOMPARE(partial.pixel(159, 0), qRgb(255, 255, 255));
    QCOMPARE(partial.pixel(79, 1), qRgb(255, 255, 255));
    QCOMPARE(partial.pixel(80, 1), qRgb(0, 0, 0));
    QCOMPARE(partial.pixel(0, 89), qRgb(0, 0, 0));

    // Longer output is cut at one frame.
    runner.stdoutData = QByteArray(43200, char(0x10)) + QByteArray(500, char(0xff));
    const QImage full = runner.ThumbnailImage(0, 0);
    QCOMPARE(full.pixel(159, 89), qRgb(0x10, 0x10, 0x10));
}

void TestFfmpeg::realFfmpeg()
{
    QTemporaryDir dir;
    const QString clip = TestFixtures::makeVideo(dir.path(), "clip.mp4", 2.0, true, "64x36", 30);
    QVERIFY(!clip.isEmpty());

    FFMPEG_Strategy runner;
    QVERIFY(runner.loadFile_sync(clip));
    QCOMPARE(runner.getSize(), QSize(64, 36));
    QVERIFY(qAbs(runner.getDuration() - 2000) <= 50);
    QCOMPARE(runner.stdoutData.size(), 43200);
    const QImage thumb = runner.ThumbnailImage(160, 90);
    QVERIFY(thumb.pixel(80, 45) != qRgb(0, 0, 0) || thumb.pixel(10, 10) != qRgb(0, 0, 0));

    // A conversion: progress in mode 2, ending in a success.
    const QString out = dir.filePath("out.wav");
    QSignalSpy spy(&runner, &FFMPEG_Strategy::progress);
    QVERIFY(runner.runProcess({"-i", clip, out}, 2));
    QVERIFY(runner.success);
    QVERIFY(QFileInfo(out).size() > 0);
    QVERIFY(!spy.isEmpty());
    for (const QList<QVariant> &signal : spy) {
        QCOMPARE(signal.at(1).toInt(), 2);
        QVERIFY(signal.at(0).toFloat() >= 0.0f && signal.at(0).toFloat() <= 1.0f);
    }

    // Only the first progress line of a read counts, and how many lines one read holds depends
    // on the machine's load (ffmpeg prints one at the start, one at the end). Fed a line at a
    // time, ffmpeg's own output ends near the whole duration.
    QProcess child;
    child.start(runner.ffmpegPath, {"-i", clip, "-f", "wav", "-y", dir.filePath("again.wav")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QByteArray text = child.readAllStandardError();
    FFMPEG_Strategy reader;
    reader.mode = 2;
    QSignalSpy lines(&reader, &FFMPEG_Strategy::progress);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            reader.feedStandardError(text.mid(from, i + 1 - from));
            from = i + 1;
        }
    }
    reader.completeRun(QProcess::NormalExit, 0);
    QVERIFY(reader.success);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.last().at(0).toFloat() > 0.5f && lines.last().at(0).toFloat() <= 1.0f);

    // The same output again: with no input to answer, ffmpeg refuses to overwrite.
    QVERIFY(runner.runProcess({"-i", clip, out}, 2));
    QVERIFY(!runner.success);

    // The header is printed, then writing fails and ffmpeg exits with 1.
    runner.runProcess({"-xerror", "-i", clip, "-f", "wav", "-y", "/dev/full"}, 2);
    QVERIFY(!runner.success);
    QVERIFY(!runner.canceled);
}

void TestFfmpeg::missingExecutable()
{
    QTemporaryDir dir;
    FFMPEG_Strategy runner;
    runner.ffmpegPath = dir.filePath("no-ffmpeg");
    QSignalSpy spy(&runner, &FFMPEG_Strategy::progress);
    QVERIFY(!runner.runProcess({"-version"}, 1));
    QVERIFY(!runner.success);
    QVERIFY(spy.isEmpty());
    QVERIFY(!runner.loadFile_sync(dir.filePath("x.mp4")));
    QCOMPARE(runner.getSize(), QSize(-1, -1));
    QCOMPARE(runner.getDuration(), qint64(-1));
}

void TestFfmpeg::stoppingSilentChild()
{
    QTemporaryDir dir;
    FFMPEG_Strategy runner;
    runner.ffmpegPath = TestFixtures::makeScript(dir.path(), "ffmpeg",
                                                 "echo 'Output #0, wav, to x:' >&2\nexec sleep 60");
    std::atomic<bool> stop{true};
    runner.stopFlag = &stop;
    QVERIFY(!runner.runProcess({}, 1));
    QVERIFY(runner.canceled);
    QVERIFY(!runner.success);
    QCOMPARE(runner.process->state(), QProcess::NotRunning);

    // A cleared flag lets the next run through.
    stop = false;
    runner.ffmpegPath =
        TestFixtures::makeScript(dir.path(), "ok", "echo 'Output #0, wav, to x:' >&2\nexit 0");
    QVERIFY(runner.runProcess({}, 1));
    QVERIFY(runner.success);
    QVERIFY(!runner.canceled);
}

void TestFfmpeg::cancelFromProgress()
{
    QTemporaryDir dir;
    FFMPEG_Strategy runner;
    runner.ffmpegPath = TestFixtures::makeScript(
        dir.path(), "ffmpeg",
        "printf '  Duration: 00:00:10.00, start: 0\\nOutput #0, wav, to x:\\n' >&2\n"
        "printf 'size= 1kB time=00:00:01.00 bitrate=1\\r' >&2\nexec sleep 60");
    int emitted = 0;
    connect(&runner, &FFMPEG_Strategy::progress, &runner, [&](float ratio, int mode) {
        ++emitted;
        QCOMPARE(ratio, 0.1f);
        QCOMPARE(mode, 1);
        runner.cancel();
    });
    QVERIFY(!runner.runProcess({}, 1));
    QCOMPARE(emitted, 1);
    QVERIFY(runner.canceled);
    QVERIFY(!runner.success);
    QCOMPARE(runner.process->state(), QProcess::NotRunning);

    runner.cancel(); // nothing runs: nothing happens
}

void TestFfmpeg::probeTimeLimit()
{
    QTemporaryDir dir;
    FFMPEG_Strategy runner;
    runner.ffmpegPath = TestFixtures::makeScript(dir.path(), "ffmpeg", "exec sleep 60");
    runner.probeTimeoutMs = 300;
    runner.probeText = "  Duration: 00:00:01.00, start: 0\n";
    QVERIFY(!runner.loadFile_sync(dir.filePath("x.mp4")));
    QCOMPARE(runner.getDuration(), qint64(1000)); // the earlier probe's text is kept
}

void TestFfmpeg::encoderTrial_data()
{
    QTest::addColumn<QString>("body"); // of the program run, after it logs its start
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("deep");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<EncoderTrial::Answer>("answer");
    QTest::addColumn<int>("timeLimitMs"); // -1: the trial's own

    using Answer = EncoderTrial::Answer;
    const QString real = "exec '" + TestFixtures::ffmpegPath() + "' \"$@\"";
    // libx265 with the reassembly's options, measured by hand: within the sides it takes, thin
    // shapes from about 4218x16 on are refused.
    QTest::newRow("HEVC refuses 8192x16")
        << real << "mp4" << true << QSize(8192, 16) << Answer::Refuses << -1;
    QTest::newRow("HEVC refuses 16x8192")
        << real << "mkv" << true << QSize(16, 8192) << Answer::Refuses << -1;
    QTest::newRow("HEVC refuses 16400x24")
        << real << "ts" << true << QSize(16400, 24) << Answer::Refuses << -1;
    QTest::newRow("HEVC takes 8192x32")
        << real << "mp4" << true << QSize(8192, 32) << Answer::Takes << -1;
    QTest::newRow("HEVC takes 4096x16")
        << real << "m4v" << true << QSize(4096, 16) << Answer::Takes << -1;
    QTest::newRow("H.264 takes 8192x16")
        << real << "mp4" << false << QSize(8192, 16) << Answer::Takes << -1;
    // ffmpeg itself takes no picture of this many pixels.
    QTest::newRow("beyond ffmpeg's own limit")
        << real << "mkv" << false << QSize(16384, 16384) << Answer::Refuses << -1;
    // What fails otherwise tells nothing of the size.
    QTest::newRow("other failure") << "echo 'Conversion failed!' >&2\nexit 1"
                                   << "mp4" << true << QSize(8192, 16) << Answer::Unknown << -1;
    QTest::newRow("no answer in time")
        << "exec sleep 600"
        << "mp4" << true << QSize(8192, 16) << Answer::Unknown << 500;
}

// One blank frame through the encoder tells whether it takes a size; a definite answer is
// kept, so the second question runs nothing, while an unknown one is asked again.
void TestFfmpeg::encoderTrial()
{
    QFETCH(QString, body);
    QFETCH(QString, suffix);
    QFETCH(bool, deep);
    QFETCH(QSize, size);
    QFETCH(EncoderTrial::Answer, answer);
    QFETCH(int, timeLimitMs);

    QTemporaryDir dir;
    const QString log = trialStarts(dir);
    const QString program = trialProgram(dir, body);
    const auto restore = keepTrialTimeout();
    if (timeLimitMs >= 0)
        EncoderTrial::timeoutMs = timeLimitMs;
    const EncoderTrial trial = SR_VideoOutput::encoderTrial(program, suffix, deep);
    QCOMPARE(trial.known(size), EncoderTrial::Answer::Unknown);

    QCOMPARE(trial.ask(size), answer);
    QCOMPARE(trial.ask(size), answer);
    QCOMPARE(trial.known(size), answer);
    QFile starts(log);
    QVERIFY(starts.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = starts.readAll().trimmed().split('\n');
    QCOMPARE(pids.size(), answer == EncoderTrial::Answer::Unknown ? 2 : 1);
    for (const QByteArray &pid : pids)
        QVERIFY(!TestFixtures::processAlive(pid.toLongLong()));
}

void TestFfmpeg::encoderTrialOncePerRun_data()
{
    QTest::addColumn<QString>("body"); // of the program run, after it logs its start
    QTest::addColumn<bool>("stopped"); // the first question is stopped once the trial runs
    QTest::addColumn<EncoderTrial::Answer>("answer");
    QTest::addColumn<int>("nextRunStarts"); // trials that a second run starts

    QTest::newRow("takes") << "exec '" + TestFixtures::ffmpegPath() + "' \"$@\"" << false
                           << EncoderTrial::Answer::Takes << 0;
    QTest::newRow("unknown") << "exit 1" << false << EncoderTrial::Answer::Unknown << 1;
    QTest::newRow("stopped") << "exec sleep 600" << true << EncoderTrial::Answer::Unknown << 1;
}

// Within one run a question is asked once, whatever its answer; a stopped one has none, and an
// unknown one is asked again by the next run.
void TestFfmpeg::encoderTrialOncePerRun()
{
    QFETCH(QString, body);
    QFETCH(bool, stopped);
    QFETCH(EncoderTrial::Answer, answer);
    QFETCH(int, nextRunStarts);

    QTemporaryDir dir;
    const QString log = trialStarts(dir);
    const QString program = trialProgram(dir, body);
    const auto starts = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    const auto restore = keepTrialTimeout();
    const EncoderTrial trial = SR_VideoOutput::encoderTrial(program, "mp4", true);
    const QSize size(256, 144);

    EncoderAnswers run;
    QCOMPARE(trial.ask(
                 size, [&] { return stopped && starts() > 0; }, &run),
             answer);
    int expected = 1;
    QCOMPARE(starts(), expected);
    if (stopped) {
        // Asked again, and now out of time: that answer is kept.
        EncoderTrial::timeoutMs = 300;
        QCOMPARE(trial.ask(size, {}, &run), answer);
        QCOMPARE(starts(), ++expected);
    }
    QCOMPARE(trial.known(size, &run), answer);
    QCOMPARE(trial.ask(size, {}, &run), answer);
    QCOMPARE(starts(), expected);

    EncoderAnswers next;
    QCOMPARE(trial.ask(size, {}, &next), answer);
    QCOMPARE(starts(), expected + nextRunStarts);
}

QTEST_GUILESS_MAIN(TestFfmpeg)
#include "tst_ffmpeg.moc"
