#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"
#include "AVS_Task_QTtool.h"
#include "AVS_WAVFileSaveStrategy.h"
#include "AvsTestSupport.h"
#include "Globals.h"
#include "OperationCanceledException.h"
#include "OutputFormat.h"
#include "PictureSeek.h"
#include "StemPicture.h"
#include "TaskFiles.h"
#include "TestFixtures.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace AvsTestSupport;

// The stem output step: the temporary WAV, the free output path and the ffmpeg command lines,
// first with the recording stand-in, then with the real ffmpeg.
class TestAvsOutput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_tmp;
    std::string m_identity; // the identity model's file, once made
    int m_outputs = 0;

    AVS_Task makeTask(int mediaType, const QString &suffix, qint64 inMs = 0, qint64 outMs = 1000)
    {
        AVS_Task task;
        task.setName("song");
        task.setUrl(m_dir.filePath("in put/song.mp4").toStdString());
        task.mediaType = mediaType;
        task.outSuffix = suffix.toStdString();
        task.inTimeMs = inMs;
        task.outTimeMs = outMs;
        task.outDir = m_dir.filePath(QString("out%1").arg(++m_outputs)).toStdString();
        QDir().mkpath(QString::fromStdString(task.outDir));
        task.set_stateStart();
        return task;
    }

    // The argument lists of the stand-in's calls since the last reset.
    QList<QStringList> calls()
    {
        QFile file(m_log);
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        QStringList current;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line == "--") {
                result << current;
                current.clear();
            } else if (!line.isEmpty()) {
                current << line;
            }
        }
        return result;
    }

    void useStandIn(bool failing = false)
    {
        QFile::remove(m_log);
        qputenv("MIRAVO_FFMPEG", fakeFfmpegPath().toUtf8());
        if (failing)
            qputenv("FAKE_FFMPEG_FAIL", "1");
        else
            qunsetenv("FAKE_FFMPEG_FAIL");
    }

    // Other programs may use the temporary folder too; only WAV files are ours.
    bool noTemporaryWav() const
    {
        return QDir(m_tmp).entryList({"*.wav"}, QDir::Files | QDir::Hidden).isEmpty();
    }

    // The start time of the file's first stream of a kind, in seconds.
    static double streamStart(const QString &path, const QString &kind)
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable("ffprobe"),
                    {"-v", "error", "-select_streams", kind.left(1) + ":0", "-show_entries",
                     "stream=start_time", "-of", "csv=p=0", path});
        probe.waitForFinished(30000);
        // A TS lists its streams twice, under its program too: "1.730911,".
        const QString text = QString::fromUtf8(probe.readAllStandardOutput());
        return text.section(QRegularExpression("[,\\s]+"), 0, 0, QString::SectionSkipEmpty)
            .toDouble();
    }

    // Where the decoded frames of a file's first stream of a kind start and end, in seconds.
    static std::pair<double, double> streamSpan(const QString &path, const QString &kind)
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable("ffprobe"),
                    {"-v", "error", "-select_streams", kind.left(1) + ":0", "-show_entries",
                     "frame=best_effort_timestamp_time,pkt_duration_time", "-of", "csv=p=0", path});
        probe.waitForFinished(30000);
        double first = -1, end = -1;
        for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
            const QStringList fields = line.split(',');
            bool ok = false;
            const double time = fields.value(0).toDouble(&ok);
            if (!ok)
                continue;
            if (first < 0)
                first = time;
            end = std::max(end, time + fields.value(1).toDouble());
        }
        return {first, end};
    }

    static QString ffprobe(const QString &path)
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable("ffprobe"),
                    {"-v", "error", "-show_entries", "format=duration:stream=codec_type", "-of",
                     "default=noprint_wrappers=1", path});
        probe.waitForFinished(30000);
        return QString::fromUtf8(probe.readAllStandardOutput());
    }

    // Both stems' models: the identity in large chunks, a few model runs for a whole range.
    bool loadIdentityModels(AVS_MDXNet_ONNX_Strategy &engine)
    {
        if (m_identity.empty())
            m_identity =
                TestFixtures::makeOnnxModel(m_dir.path(), "identity256.onnx", "identity", 256, 256)
                    .toStdString();
        return engine.loadOxxnModel_Instrumental(m_identity) &&
               engine.loadOxxnModel_Vocals(m_identity);
    }

    // TestFixtures::readSeconds once per file: the files read do not change.
    static const TestFixtures::Seconds &played(const QString &path)
    {
        static QHash<QString, TestFixtures::Seconds> read;
        if (!read.contains(path))
            read.insert(path, TestFixtures::readSeconds(path));
        return read[path];
    }

    // A seconds video, made at the rate an encoding's "-r" names; where libxvid makes B-frames,
    // its packed ones are moved back into their frames' places, as XviD and DivX write them
    // (ffmpeg leaves three slots empty after the first frame).
    QString makeSecondsSource(const QString &fileName, QStringList encoding, double seconds)
    {
        const bool packed = encoding.contains("libxvid") && encoding.contains("-bf");
        QString rate = "25";
        if (const qsizetype r = encoding.indexOf("-r"); r >= 0 && r + 1 < encoding.size()) {
            rate = encoding[r + 1];
            encoding.remove(r, 2);
        }
        const QString made = TestFixtures::makeSecondsVideo(
            m_dir.path(), packed ? "packed-" + fileName : fileName, encoding, seconds, rate);
        if (!packed || made.isEmpty())
            return made;
        const QString source = m_dir.filePath(fileName);
        const QString back = "if(gt(N\\,0)\\,%1-3\\,%1)";
        return TestFixtures::runFfmpeg(
                   {"-i", made, "-c", "copy", "-bsf:v",
                    QString("setts=dts=%1:pts=%2").arg(back.arg("DTS"), back.arg("PTS")), source})
                   ? source
                   : QString();
    }

    // Both stems of a range of a seconds video (TestFixtures::makeSecondsVideo, made once per
    // file name), separated by the identity model from the sound as the loader decodes it, each
    // written with the source's picture in the output container (empty: the one a new task
    // gets for the source). Empty when a step failed.
    QStringList writeSecondsStems(const QString &fileName, const QStringList &encoding, qint64 inMs,
                                  qint64 outMs, double seconds = 4.0, QString output = {})
    {
        qunsetenv("MIRAVO_FFMPEG");
        QString source = m_dir.filePath(fileName);
        if (!QFile::exists(source))
            source = makeSecondsSource(fileName, encoding, seconds);
        if (source.isEmpty())
            return {};
        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        if (!loadIdentityModels(engine))
            return {};
        if (output.isEmpty())
            output = QString::fromStdString(
                OutputFormat::followInputStem(source.toStdString(), TaskMediaType::Video));
        AVS_Task task = makeTask(TaskMediaType::Video, output, inMs, outMs);
        task.setUrl(source.toStdString());
        task.modelTypes = {Instrumental, Vocals};
        task.set_stateWaiting();
        engine.processTask(task);
        if (task.getState() != TaskState::Finished)
            qWarning() << "the task failed:" << QString::fromStdString(task.getOutInfo());
        QStringList outputs;
        for (const std::string &output : task.getOutFiles())
            outputs << QString::fromStdString(output);
        if (task.getState() != TaskState::Finished || outputs.size() != 2)
            return {};
        return outputs;
    }

    // Empty when every stem shows the same seconds at the same times as the first one, within
    // 5 ms, with its beeps as the first one's; else what differs.
    static QString stemsProblem(const QStringList &outputs)
    {
        constexpr double slack = 0.005;
        const TestFixtures::Seconds &first = played(outputs.value(0));
        for (qsizetype i = 1; i < outputs.size(); ++i) {
            const TestFixtures::Seconds &other = played(outputs[i]);
            QStringList problems;
            if (other.frames.size() != first.frames.size())
                problems << QString("%1 frames against %2")
                                .arg(other.frames.size())
                                .arg(first.frames.size());
            for (qsizetype f = 0; f < std::min(other.frames.size(), first.frames.size()); ++f) {
                const auto &[at, second] = other.frames[f];
                if (second != first.frames[f].second ||
                    std::abs(at - first.frames[f].first) > slack) {
                    problems << QString("frame %1 shows %2@%3 against %4@%5")
                                    .arg(f)
                                    .arg(second)
                                    .arg(at, 0, 'f', 3)
                                    .arg(first.frames[f].second)
                                    .arg(first.frames[f].first, 0, 'f', 3);
                    break;
                }
            }
            if (other.beeps.size() != first.beeps.size())
                problems << QString("%1 beeps against %2")
                                .arg(other.beeps.size())
                                .arg(first.beeps.size());
            for (qsizetype b = 0; b < std::min(other.beeps.size(), first.beeps.size()); ++b) {
                if (std::abs(other.beeps[b] - first.beeps[b]) > slack)
                    problems
                        << QString("beep at %1 against %2").arg(other.beeps[b]).arg(first.beeps[b]);
            }
            if (!problems.isEmpty())
                return QFileInfo(outputs[i]).fileName() + ": " + problems.join(", ");
        }
        return {};
    }

    // Where the first picture of second k (mod 5) begins once the beep at `beep` has sounded
    // half a second before; -1 when none does.
    static double firstPicture(const TestFixtures::Seconds &played, int k, double beep)
    {
        for (const auto &[at, second] : played.frames) {
            if (at > beep - 0.5 && second == k % 5)
                return at;
        }
        return -1;
    }

    // Empty when a player of such a stem shows the range's picture in step with its sound: the
    // second the range starts in from the range's start, the second it ends in up to its end,
    // each second's first picture within `step` seconds of its beep, and at most `lead` seconds
    // of picture before the range. Else what it shows. With the source as a player plays it,
    // each second as far from its beep as there, and the picture up to where the source's ends.
    static QString rangeProblem(const QString &output, qint64 inMs, qint64 outMs, double lead,
                                double step = 0.045, const TestFixtures::Seconds *source = nullptr)
    {
        constexpr double slack = 0.045;
        const TestFixtures::Seconds &out = played(output);
        const double start = inMs / 1000.0, end = outMs / 1000.0;
        QList<int> whole; // the whole seconds the range holds
        for (int k = int(std::ceil(start)); k < end; ++k)
            whole << k;
        if (out.frames.isEmpty() || out.beeps.size() != whole.size() || whole.isEmpty())
            return QString("%1 frames, %2 beeps").arg(out.frames.size()).arg(out.beeps.size());
        // How far after its second's first picture the source plays a beep.
        const auto skew = [source](int k) {
            if (!source || k >= source->beeps.size())
                return 0.0;
            const double at = firstPicture(*source, k, source->beeps[k]);
            return at < 0 ? 0.0 : source->beeps[k] - at;
        };
        // The range on the output's picture time line, from its beeps (the median: the first
        // beep of a file's sound may come clipped by its codec's priming).
        QList<double> origins;
        for (int i = 0; i < whole.size(); ++i)
            origins << out.beeps[i] - (whole[i] - start) - skew(whole[i]);
        std::sort(origins.begin(), origins.end());
        const double origin = origins[origins.size() / 2];
        const double range = end - start;
        // The second shown at a time of the output; -1 before the picture.
        const auto shownAt = [&out](double time) {
            int second = -1;
            for (const auto &[at, shown] : out.frames) {
                if (at > time + 1e-6)
                    break;
                second = shown;
            }
            return second;
        };
        QStringList problems;
        if (shownAt(origin + slack) != int(start) % 5)
            problems << "the first second is not shown from the start";
        if (out.frames.first().first < origin - lead - slack)
            problems << "the picture starts too early";
        // Up to the range's end (the sound's, where that comes first), or, from the last beep,
        // as far as the source's picture goes.
        double endAt = origin + range + std::min(0.0, skew(whole.last()));
        int lastSecond = (int(std::ceil(end)) - 1) % 5;
        if (const int k = whole.last(); source && k < source->beeps.size()) {
            const double sourceEnd = source->frames.last().first + source->frameLength;
            if (const double there = out.beeps.last() + sourceEnd - source->beeps[k];
                there < endAt) {
                endAt = there;
                lastSecond = source->frames.last().second;
            }
        }
        if (out.frames.last().first + out.frameLength < endAt - slack ||
            shownAt(endAt - slack) != lastSecond)
            problems << "the last second is not shown up to the end";
        for (int i = 0; i < whole.size(); ++i) {
            // The picture counts the seconds modulo 5.
            const double due = origin + (whole[i] - start);
            const auto first =
                std::find_if(out.frames.begin(), out.frames.end(), [&](const auto &frame) {
                    return frame.first > due - 0.5 && frame.second == whole[i] % 5;
                });
            // The beep at the file's very start is where priming clips it (and where an AVI's
            // MP3 delay comes off the sound), and where ffmpeg leaves an AVI's first frame.
            if (whole[i] == 0 && source)
                continue;
            const double beep = whole[i] == 0 ? due : out.beeps[i];
            if (first == out.frames.end() || std::abs(beep - first->first - skew(whole[i])) > step)
                problems << QString("second %1 is out of step (%2 s)")
                                .arg(whole[i])
                                .arg(first == out.frames.end() ? 0.0 : beep - first->first);
        }
        if (problems.isEmpty())
            return {};
        QString shown = QString("range from %1 s of the output, beeps at").arg(origin);
        for (const double beep : out.beeps)
            shown += QString(" %1").arg(beep);
        if (source) {
            shown += "; the source's sound after its picture:";
            for (const int k : whole)
                shown += QString(" %1").arg(skew(k));
        }
        shown += "; frames:";
        for (const auto &[at, second] : out.frames) {
            if (at >= origin - lead - slack && at <= origin + range)
                shown += QString(" %1@%2").arg(second).arg(at, 0, 'f', 3);
        }
        return problems.join(", ") + "; " + shown;
    }

    // What ffmpeg reports as errors when it decodes the whole file (once per file).
    static QString decodeErrors(const QString &path)
    {
        static QHash<QString, QString> reported;
        if (const auto known = reported.constFind(path); known != reported.constEnd())
            return *known;
        QProcess ffmpeg;
        ffmpeg.start(TestFixtures::ffmpegPath(),
                     {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
        return reported[path] = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("ffmpeg-calls.txt");
        m_tmp = m_dir.filePath("tmp");
        QDir().mkpath(m_tmp);
        qputenv("FAKE_FFMPEG_LOG", m_log.toUtf8());
        qputenv("TMPDIR", m_tmp.toUtf8()); // where the temporary WAV files go
    }

    void arguments_data()
    {
        QTest::addColumn<int>("mediaType");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("inMs");
        QTest::addColumn<qint64>("outMs");
        QTest::addColumn<QStringList>("leading"); // the arguments before the WAV
        QTest::addColumn<QStringList>("middle");  // the arguments between the WAV and the target

        const QStringList none;
        const QString source = m_dir.filePath("in put/song.mp4");
        const QStringList picture{"-i",    source, "-map", "0:a:0",    "-map",
                                  "1:v:0", "-c:v", "copy", "-pix_fmt", "yuv420p"};
        const QStringList offset{"-itsoffset", "1"};
        const QStringList timed{"-fflags", "+genpts"};
        const QStringList kept{"-avoid_negative_ts", "disabled"};
        QTest::newRow("audio to mp3")
            << int(TaskMediaType::Audio) << "mp3" << 0LL << 1000LL << none << none;
        QTest::newRow("audio to mp4")
            << int(TaskMediaType::Audio) << "mp4" << 0LL << 1000LL << none << none;
        QTest::newRow("video to mp3")
            << int(TaskMediaType::Video) << "mp3" << 0LL << 1000LL << none << none;
        QTest::newRow("video to ogg")
            << int(TaskMediaType::Video) << "ogg" << 0LL << 1000LL << none << none;
        QTest::newRow("video to MP3 is a video")
            << int(TaskMediaType::Video) << "MP3" << 1500LL << 61500LL << none
            << timed + QStringList{"-ss", "1.500", "-to", "61.500"} + picture;
        QTest::newRow("video to mp4 from 0")
            << int(TaskMediaType::Video) << "mp4" << 0LL << 250LL << offset
            << timed + offset + QStringList{"-to", "1.250"} + picture +
                   QStringList{"-output_ts_offset", "-1"};
        // AVI's players play the MP3 encoder's delay before the sound: without a lead of
        // silence to take it from, it comes off the sound's start.
        QTest::newRow("video to avi")
            << int(TaskMediaType::Video) << "avi" << 1500LL << 2500LL << none
            << timed + QStringList{"-ss", "1.500", "-to", "2.500"} + picture + kept +
                   QStringList{"-c:a", "libmp3lame", "-af", "atrim=start_sample=1105"};
    }

    void arguments()
    {
        QFETCH(int, mediaType);
        QFETCH(QString, suffix);
        QFETCH(qint64, inMs);
        QFETCH(qint64, outMs);
        QFETCH(QStringList, leading);
        QFETCH(QStringList, middle);

        useStandIn();
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(mediaType, suffix, inMs, outMs);
        Channels stem{tone(4410, 440, 0.5), tone(4410, 660, 0.5)};
        std::string stemSuffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, stemSuffix));

        const QString target = QString::fromStdString(task.outDir) + "/song_Vocals." + suffix;
        const auto list = calls();
        // A picture copied from inside the file: first the looks for its keyframe (the
        // source is missing, so none is found and the seek stays at the range's start).
        const bool probes = middle.contains("-ss");
        QVERIFY(list.size() >= 1 + int(probes));
        for (int i = 0; i + 1 < list.size(); ++i)
            QVERIFY(probes && list[i].contains("framecrc"));
        const QStringList args = list.last();
        const int wav = leading.size();
        QCOMPARE(args.size(), wav + 3 + middle.size());
        QCOMPARE(args.mid(0, wav), leading);
        QCOMPARE(args[wav], QString("-i"));
        QVERIFY(args[wav + 1].startsWith(m_tmp) && args[wav + 1].endsWith(".wav"));
        QCOMPARE(args.mid(wav + 2, middle.size()), middle);
        // ffmpeg writes into the engine's work folder in the output folder; the result then
        // takes the free name.
        QVERIFY(args.last().startsWith(QString::fromStdString(task.outDir) + "/.miravo-"));
        QVERIFY(args.last().endsWith("." + suffix));
        QCOMPARE(task.getOutFiles(), std::vector<std::string>{target.toStdString()});
        QCOMPARE(task.getState(), int(TaskState::Start));
        QCOMPARE(stem.size(), size_t(2)); // the caller's channels are given back
        QCOMPARE(stem[0].size(), size_t(4410));

        // The stand-in copied the temporary WAV: it held the stem; now it is gone.
        Channels written;
        QVERIFY(readWav(target, written));
        QCOMPARE(written.size(), size_t(2));
        QCOMPARE(written[0].size(), size_t(4410));
        QVERIFY(noTemporaryWav());
    }

    void takesTheFirstFreeName()
    {
        useStandIn();
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Audio, "mp3");
        const QString dir = QString::fromStdString(task.outDir);
        for (const QString name : {"song_Vocals.mp3", "song_Vocals_1.mp3"}) {
            QFile file(dir + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Channels stem{tone(100, 440, 0.5), tone(100, 440, 0.5)};
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        QCOMPARE(task.getOutFiles(),
                 std::vector<std::string>{(dir + "/song_Vocals_2.mp3").toStdString()});
    }

    // The direct WAV path places its file the same way: what is there stays.
    void savefileKeepsWhatIsThere()
    {
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_WAVFileSaveStrategy wavSaver;
        engine.saver = &wavSaver;
        AVS_Task task = makeTask(TaskMediaType::Audio, "mp3");
        const QString dir = QString::fromStdString(task.outDir);
        QFile existing(dir + "/song_Vocals.wav");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("x");
        existing.close();
        Channels stem{tone(100, 440, 0.5), tone(100, 440, 0.5)};
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefile(task, stem, suffix));
        QCOMPARE(task.getOutFiles(),
                 std::vector<std::string>{(dir + "/song_Vocals_1.wav").toStdString()});
        QCOMPARE(QFileInfo(existing).size(), 1);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 2);
    }

    // Without the output header the task fails with the composition text, the next stem is not
    // computed, and neither the temporary WAV nor a partial output is left.
    void missingHeaderFailsTheTask()
    {
        useStandIn(true);
        FakeLoader loader;
        loader.channels = {tone(3000, 440, 0.5), tone(3000, 660, 0.5)};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        const QString model =
            TestFixtures::makeOnnxModel(m_dir.path(), "identity.onnx", "identity", 12, 8);
        QVERIFY(engine.loadOxxnModel_Instrumental(model.toStdString()));
        QVERIFY(engine.loadOxxnModel_Vocals(model.toStdString()));
        AVS_Task task = makeTask(TaskMediaType::Audio, "mp3");
        task.set_stateWaiting();
        task.modelTypes = {Vocals, Instrumental};
        engine.processTask(task);

        QCOMPARE(task.getState(), int(TaskState::Error));
        QCOMPARE(QString::fromStdString(task.getOutInfo()), QString("错误!视频文件合成失败"));
        QCOMPARE(calls().size(), 1);
        // One stem's chunks only: 3000 samples with n_fft 24 and hop 4, read with 20 silent
        // samples before them, give 755 frames.
        QCOMPARE(engine.inferenceRuns, 755LL / 8 + 1);
        QVERIFY(task.getOutFiles().empty());
        QVERIFY(QDir(QString::fromStdString(task.outDir)).isEmpty());
        QVERIFY(noTemporaryWav());
        useStandIn();
    }

    void notInStartWritesNothing()
    {
        useStandIn();
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Audio, "mp3");
        task.set_stateError();
        Channels stem{tone(100, 440, 0.5)};
        std::string suffix = "_Vocals";
        QVERIFY(!engine.savefileFmpeg(task, stem, suffix));
        QVERIFY(calls().isEmpty());
    }

    // A stem without channels still gives a WAV file: one channel, no samples.
    void stemWithoutChannels()
    {
        useStandIn();
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Audio, "wav");
        Channels stem;
        std::string suffix = "_Instrumental";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        QFileInfo written(QString::fromStdString(task.getOutFiles().at(0)));
        QCOMPARE(written.size(), 44);
    }

    // The writer takes the caller's channels as they are: a shorter channel is padded with
    // silence, never read past its end.
    void unevenChannelsArePadded()
    {
        useStandIn();
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Audio, "wav");
        Channels stem{tone(200000, 440, 0.5), {0.25}};
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        QCOMPARE(stem[1].size(), size_t(1));
        Channels written;
        QVERIFY(readWav(QString::fromStdString(task.getOutFiles().at(0)), written));
        QCOMPARE(written.size(), size_t(2));
        QCOMPARE(written[1].size(), size_t(200000));
        QVERIFY(std::abs(written[1][0] - 0.25) < 1e-4);
        QVERIFY(std::all_of(written[1].begin() + 1, written[1].end(),
                            [](double v) { return v == 0.0; }));
    }

    void realFfmpegAudioToMp3()
    {
        qunsetenv("MIRAVO_FFMPEG");
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Audio, "mp3");
        Channels stem{tone(44100, 440, 0.5), tone(44100, 660, 0.5)};
        std::string suffix = "_Instrumental";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        const QString out = QString::fromStdString(task.getOutFiles().at(0));
        QVERIFY(out.endsWith("/song_Instrumental.mp3"));
        const QString info = ffprobe(out);
        QCOMPARE(info.count("codec_type=audio"), 1);
        QCOMPARE(info.count("codec_type=video"), 0);
        QVERIFY(noTemporaryWav());
    }

    void realFfmpegVideoToMp4()
    {
        qunsetenv("MIRAVO_FFMPEG");
        QDir().mkpath(m_dir.filePath("in put"));
        // Key frames every half second and no B-frames, so the copied video stream can start and
        // end exactly at the range.
        QVERIFY(
            TestFixtures::runFfmpeg({"-f",        "lavfi",
                                     "-i",        "testsrc2=size=64x36:rate=30:duration=4",
                                     "-f",        "lavfi",
                                     "-i",        "sine=frequency=440:sample_rate=44100:duration=4",
                                     "-c:a",      "aac",
                                     "-ac",       "2",
                                     "-c:v",      "libx264",
                                     "-g",        "15",
                                     "-bf",       "0",
                                     "-pix_fmt",  "yuv420p",
                                     "-shortest", m_dir.filePath("in put/song.mp4")}));
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Video, "mp4", 500, 2500);
        Channels stem{tone(88200, 440, 0.5), tone(88200, 660, 0.5)};
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        const QString out = QString::fromStdString(task.getOutFiles().at(0));
        const QString info = ffprobe(out);
        QCOMPARE(info.count("codec_type=audio"), 1);
        QCOMPARE(info.count("codec_type=video"), 1);
        const QRegularExpression durationLine("duration=([0-9.]+)");
        const auto match = durationLine.match(info);
        QVERIFY2(match.hasMatch(), qPrintable(info));
        QVERIFY2(std::abs(match.captured(1).toDouble() - 2.0) <= 0.05, qPrintable(info));
        QVERIFY(noTemporaryWav());
    }

    // The copied picture keeps its time in the file against the stem, which is in file time:
    // also from the file's start, where ffmpeg would otherwise count an MPEG-TS from its first
    // picture when the sound starts before it.
    void pictureKeepsItsFileTime_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<double>("pictureDelay"); // seconds after the sound
        QTest::addColumn<qint64>("inMs");
        QTest::newRow("TS, picture late, from 0") << "mpegts" << 0.3 << 0LL;
        QTest::newRow("TS, picture late, from 1 s") << "mpegts" << 0.3 << 1000LL;
        QTest::newRow("TS, sound late, from 0") << "mpegts" << -0.3 << 0LL;
        QTest::newRow("MKV, picture late, from 0") << "matroska" << 0.3 << 0LL;
        QTest::newRow("MP4, together, from 0") << "mp4" << 0.0 << 0LL;
    }

    void pictureKeepsItsFileTime()
    {
        QFETCH(QString, container);
        QFETCH(double, pictureDelay);
        QFETCH(qint64, inMs);
        qunsetenv("MIRAVO_FFMPEG");
        // Every frame a key frame, so the copied picture can start at any frame.
        const QString source =
            m_dir.filePath(QString("picture-%1.%2").arg(QTest::currentDataTag()).arg("src"));
        const QString delay = QString::number(std::abs(pictureDelay), 'f', 3);
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=4"};
        const QStringList sound{"-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=44100:duration=4"};
        QStringList args;
        if (pictureDelay > 0)
            args << "-itsoffset" << delay << picture << sound;
        else
            args << picture << "-itsoffset" << delay << sound;
        args += QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-g",  "1",
                            "-c:a", "mp2", "-ac",  "2",   "-f",   container,    source};
        QVERIFY(TestFixtures::runFfmpeg(args));
        const double lead = streamStart(source, "video") - streamStart(source, "audio");
        QVERIFY2(std::abs(lead - pictureDelay) < 0.1, qPrintable(QString::number(lead)));

        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Video, "mp4", inMs, 3000);
        task.setUrl(source.toStdString());
        const size_t frames = size_t((3000 - inMs) * 441 / 10);
        Channels stem{tone(frames, 440, 0.5), tone(frames, 660, 0.5)};
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        const QString out = QString::fromStdString(task.getOutFiles().at(0));
        // The stem covers the whole range. The file starts with its earlier stream, and the
        // picture starts after the range's start by what of its delay lies inside the range.
        const double fileStart =
            std::min(streamStart(source, "video"), streamStart(source, "audio"));
        const double expected =
            std::max(0.0, streamStart(source, "video") - fileStart - inMs / 1000.0);
        const double shown = streamStart(out, "video") - streamStart(out, "audio");
        QVERIFY2(std::abs(shown - expected) <= 0.05,
                 qPrintable(QString("picture after the sound by %1 s, expected %2 s")
                                .arg(shown)
                                .arg(expected)));
    }

    // A range from inside a recording whose keyframes lie between the range's start and the
    // next ones: the copied picture starts at the keyframe before the start, not after it, and
    // a white frame and a beep at one time in the source stay together.
    void pictureFromTheKeyframeBefore_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("encoding");
        const QStringList mpeg2{"-c:v", "mpeg2video", "-g", "12", "-c:a", "mp2"};
        const QStringList h264{"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        QTest::newRow("mpeg-ts") << "marked.ts" << mpeg2 + QStringList{"-f", "mpegts"};
        QTest::newRow("mpeg-ps") << "marked.mpg" << mpeg2 + QStringList{"-f", "vob"};
        QTest::newRow("h264 in mpeg-ts") << "marked-h264.ts" << h264 + QStringList{"-f", "mpegts"};
        QTest::newRow("matroska") << "marked.mkv" << h264;
        QTest::newRow("mp4") << "marked.mp4" << h264;
        // Neither holds a sound that starts after the picture. The Ogg row's picture moves:
        // Theora writes an unchanged frame as an empty packet, which a copy cannot time.
        QTest::newRow("avi") << "marked.avi"
                             << QStringList{"-c:v", "mpeg4", "-g", "12", "-c:a", "libmp3lame"};
        QTest::newRow("ogv") << "marked.ogv" << QStringList{"-vf",  "noise=alls=20:allf=t",
                                                            "-c:v", "libtheora",
                                                            "-g",   "12",
                                                            "-c:a", "libvorbis"};
    }

    void pictureFromTheKeyframeBefore()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, encoding);
        qunsetenv("MIRAVO_FFMPEG");
        constexpr double mark = 2.6;
        constexpr double frame = 0.04;
        // Keyframes every 0.48 s from about 0.04 s: ffmpeg seeks a little before the point.
        constexpr qint64 inMs = 1750;
        constexpr qint64 outMs = 3500;
        constexpr double range = (outMs - inMs) / 1000.0;
        const QString source =
            TestFixtures::makeMarkedVideo(m_dir.path(), fileName, 0.0, 0.0, encoding, 4.0, mark);
        QVERIFY(!source.isEmpty());

        AVS_QTLoaderFile loader;
        Channels stem = loader.loadFile(source.toStdString(), inMs, outMs);
        QCOMPARE(stem.size(), size_t(2));
        AVS_MDXNet_ONNX_Strategy engine;
        AVS_Task task = makeTask(TaskMediaType::Video, QFileInfo(fileName).suffix(), inMs, outMs);
        task.setUrl(source.toStdString());
        std::string suffix = "_Vocals";
        QVERIFY(engine.savefileFmpeg(task, stem, suffix));
        const QString out = QString::fromStdString(task.getOutFiles().at(0));

        const auto [pictureStart, pictureEnd] = streamSpan(out, "video");
        const auto [soundStart, soundEnd] = streamSpan(out, "audio");
        const TestFixtures::Marks marks = TestFixtures::findMarks(out);
        const QString figures = QString("picture %1 to %2 s, sound %3 to %4 s, flash %5 s, "
                                        "beep %6 s")
                                    .arg(pictureStart)
                                    .arg(pictureEnd)
                                    .arg(soundStart)
                                    .arg(soundEnd)
                                    .arg(marks.flash)
                                    .arg(marks.beep);
        QVERIFY2(pictureStart >= 0 && soundStart >= 0, qPrintable(figures));
        // An encoded picture (an MPEG-PS seek lands at the file's start) begins with the
        // range's first frame, up to a frame after the range's start.
        QVERIFY2(pictureStart <= soundStart + frame, qPrintable(figures));
        QVERIFY2(pictureEnd - pictureStart >= range, qPrintable(figures));
        QVERIFY2(marks.flash >= 0 && std::abs(marks.flash - marks.beep) <= frame + 1e-3,
                 qPrintable(figures));
    }

    // The range's own picture whatever the keyframes, in every container the page writes: a
    // new task's range (the whole file, from 0 s); a copy from recordings whose keyframes lie
    // close together (also up to the file's end, half a frame in, inside the first GOP); and an
    // encoded picture from one keyframe far before the range or only at the start (but where
    // the MP4 family hides up to 20 s before the range), and pictures the chosen container
    // cannot hold. In every stem a player shows the second the range starts in from the
    // range's start and the second it ends in up to its end, each second's picture begins with
    // its beep, every stem shows what the first one shows, and a stem decodes without errors.
    void newTaskPictureInStep_data() { addStemRows(Group::NewTask); }
    void newTaskPictureInStep() { checkStems(); }
    void rangePictureInStep_data() { addStemRows(Group::Copied); }
    void rangePictureInStep() { checkStems(); }
    void encodedPictureInStep_data() { addStemRows(Group::Encoded); }
    void encodedPictureInStep() { checkStems(); }

private:
    enum class Group { NewTask, Copied, Encoded };

    void addStemRows(Group group)
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<qint64>("inMs");
        QTest::addColumn<qint64>("outMs");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("output"); // empty: the one a new task gets
        // Scene changes would add keyframes: ffmpeg's own encoders take a threshold, x264 0.
        const QStringList noCuts{"-sc_threshold", "1000000000"};
        const QStringList h264{"-c:v", "libx264", "-sc_threshold", "0", "-c:a", "aac"};
        const QStringList mpeg4 = QStringList{"-c:v", "mpeg4"} + noCuts;
        const QStringList mpeg2 = QStringList{"-c:v", "mpeg2video"} + noCuts;
        const QStringList msmpeg4 = QStringList{"-c:v", "msmpeg4"} + noCuts;
        const QStringList wmv2 = QStringList{"-c:v", "wmv2"} + noCuts;
        const QStringList flv1 = QStringList{"-c:v", "flv"} + noCuts;
        const QStringList vp8{"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"};
        const QStringList theora{"-c:v", "libtheora", "-c:a", "libvorbis"};
        // H.263 takes a few sizes only; phones write AAC beside it.
        const QStringList h263 = QStringList{"-c:v", "h263", "-s", "128x96"} + noCuts +
                                 QStringList{"-c:a", "aac", "-ar", "8000", "-ac", "1"};
        // Each container with what it usually holds; B-frames where its encoder makes them (x264
        // by default), and packed as DivX and XviD write them (libxvid with B-frames in AVI).
        // An output names the container the user chose where it is not the input's.
        struct Kind
        {
            const char *name;
            QString suffix;
            QStringList encoding;
            QString output = QString(); // empty: the one a new task gets
        };
        const QList<Kind> kinds{
            {"avi", "avi", mpeg4 + QStringList{"-c:a", "libmp3lame"}},
            {"avi, B-frames", "avi", mpeg4 + QStringList{"-bf", "2", "-c:a", "libmp3lame"}},
            {"avi, XviD",
             "avi",
             {"-c:v", "libxvid", "-bf", "2", "-vtag", "XVID", "-c:a", "libmp3lame"}},
            {"avi, DivX", "avi", {"-c:v", "libxvid", "-bf", "2", "-vtag", "DX50", "-c:a", "ac3"}},
            {"avi, H.264", "avi", h264 + QStringList{"-c:a", "libmp3lame"}},
            {"avi, MJPEG", "avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
            {"mkv", "mkv", h264},
            // Opus starts before the picture by its pre-skip, which puts the picture off a frame
            // grid counted from the file's start (NTSC's rate: frames between milliseconds).
            {"mkv, Opus, 29.97 fps", "mkv",
             h264 + QStringList{"-r", "30000/1001", "-c:a", "libopus"}},
            {"mkv, 24 fps", "mkv", h264 + QStringList{"-r", "24", "-c:a", "libopus"}},
            {"mp4", "mp4", h264},
            {"mp4, no B-frames", "mp4", h264 + QStringList{"-bf", "0"}},
            // NTSC's rate, whose frames fall between milliseconds and AVI's 40 ms slots.
            {"mp4, 29.97 fps", "mp4", h264 + QStringList{"-r", "30000/1001"}},
            {"avi, 29.97 fps", "avi",
             mpeg4 + QStringList{"-r", "30000/1001", "-c:a", "libmp3lame"}},
            {"m4v", "m4v", h264},
            {"mov", "mov", h264},
            // A phone's HEVC, with x265's B-frames and its default open GOPs.
            {"mov, HEVC",
             "mov",
             {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "scenecut=0:log-level=error",
              "-c:a", "aac"}},
            {"webm", "webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"}},
            {"webm, VP8", "webm", vp8},
            // Film's rate, on WebM's millisecond times.
            {"webm, 24 fps",
             "webm",
             {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-r", "24", "-c:a", "libopus"}},
            {"ogv", "ogv", theora},
            {"ts", "ts", h264 + QStringList{"-f", "mpegts"}},
            {"m2ts", "m2ts", h264 + QStringList{"-f", "mpegts"}},
            {"mts", "mts", h264 + QStringList{"-f", "mpegts"}},
            {"mpg", "mpg", mpeg2 + QStringList{"-c:a", "mp2", "-f", "vob"}},
            {"mpg, B-frames", "mpg", mpeg2 + QStringList{"-bf", "2", "-c:a", "mp2", "-f", "vob"}},
            {"mpeg", "mpeg", mpeg2 + QStringList{"-c:a", "mp2", "-f", "vob"}},
            {"vob", "vob", mpeg2 + QStringList{"-c:a", "ac3", "-f", "vob"}},
            {"flv", "flv", h264},
            {"flv, FLV1", "flv", flv1 + QStringList{"-c:a", "libmp3lame"}},
            {"wmv", "wmv", msmpeg4 + QStringList{"-c:a", "wmav2"}},
            {"wmv, WMV2", "wmv", wmv2 + QStringList{"-c:a", "wmav2"}},
            {"wmv, 24 fps", "wmv", msmpeg4 + QStringList{"-r", "24", "-c:a", "wmav2"}},
            {"asf", "asf", msmpeg4 + QStringList{"-c:a", "wmav2"}},
            {"nut", "nut", h264},
            // A phone's video: a new task writes it to MP4, which has no place for H.263.
            {"3gp, H.263", "3gp", h263},
            // Pictures MP4 cannot hold, with MP4 chosen for the stems.
            {"VP8 into mp4", "webm", vp8, "mp4"},
            {"Theora into mp4", "ogv", theora, "mp4"},
            {"WMV2 into mp4", "wmv", wmv2 + QStringList{"-c:a", "wmav2"}, "mp4"},
            {"MS-MPEG-4 into mp4", "wmv", msmpeg4 + QStringList{"-c:a", "wmav2"}, "mp4"},
            {"FLV1 into mp4", "flv", flv1 + QStringList{"-c:a", "libmp3lame"}, "mp4"},
        };
        // Keyframes every 12 frames (0.48 s: broadcasts, DVDs, phones), every 75 (3 s, with the
        // next one inside the range: encoders' defaults, as in Xvid AVIs) and only the first
        // (screen recordings, browsers' WebM recordings; the range in the last seconds).
        struct Layout
        {
            Group group;
            const char *name;
            int gop;
            qint64 inMs;
            qint64 outMs;
            double seconds;
            QStringList kinds; // empty: all
        };
        const QList<Layout> layouts{
            {Group::NewTask, "from 0 s", 12, 0, 4000, 4.0, {}},
            {Group::Copied, "close", 12, 2800, 3700, 4.0, {}},
            // Just after a keyframe (2.4 s), up to the file's end.
            {Group::Copied,
             "close, to the end",
             12,
             2420,
             4000,
             4.0,
             {"avi", "avi, DivX", "mp4", "mkv", "webm", "ogv", "ts", "mpg", "flv", "wmv",
              "3gp, H.263", "VP8 into mp4"}},
            // Half a frame after a frame at 24 fps: on a time line of milliseconds, frames
            // fall half a frame off a grid counted from the range's start.
            {Group::Copied,
             "half a frame in",
             12,
             2438,
             4000,
             4.0,
             {"webm, 24 fps", "mkv, 24 fps", "wmv, 24 fps"}},
            {Group::Encoded,
             "half a frame in, first only",
             1000,
             2438,
             4000,
             4.0,
             {"webm, 24 fps", "mkv, 24 fps", "wmv, 24 fps"}},
            {Group::Encoded, "far", 75, 1600, 3600, 4.0, {"avi", "avi, XviD", "ts", "mpg"}},
            // After a keyframe at 0 whose B-frames put its decoding before the file's start.
            {Group::Copied,
             "in the first GOP",
             12,
             300,
             2300,
             4.0,
             {"avi, H.264", "mkv", "mp4", "ts", "mov, HEVC"}},
            // Each container's encoder, and the sources whose decoding differs.
            {Group::Encoded,
             "first only",
             1000,
             2300,
             3900,
             4.0,
             {"avi",
              "avi, B-frames",
              "avi, XviD",
              "avi, DivX",
              "avi, H.264",
              "mkv",
              "mp4",
              "mp4, 29.97 fps",
              "avi, 29.97 fps",
              "m4v",
              "mov",
              "mov, HEVC",
              "webm",
              "webm, 24 fps",
              "ogv",
              "ts",
              "m2ts",
              "mts",
              "mpg",
              "mpg, B-frames",
              "mpeg",
              "vob",
              "flv",
              "wmv",
              "asf",
              "nut",
              "3gp, H.263",
              "VP8 into mp4"}},
            {Group::Encoded,
             "first only, 22 s before",
             1000,
             22300,
             23900,
             24.0,
             {"mp4", "mp4, 29.97 fps", "m4v", "mov", "mkv"}}};
        for (const Layout &layout : layouts) {
            for (const Kind &kind : kinds) {
                if (layout.group != group ||
                    (!layout.kinds.isEmpty() && !layout.kinds.contains(kind.name)))
                    continue;
                QString tag = QString(kind.name).remove(' ').replace(',', '-');
                QTest::addRow("%s, %s", kind.name, layout.name)
                    << QString("seconds-%1-%2-%3.%4")
                           .arg(tag)
                           .arg(layout.gop)
                           .arg(layout.seconds)
                           .arg(kind.suffix)
                    << kind.encoding + QStringList{"-g", QString::number(layout.gop)} << layout.inMs
                    << layout.outMs << layout.seconds << kind.output;
            }
        }
    }

    void checkStems()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, encoding);
        QFETCH(qint64, inMs);
        QFETCH(qint64, outMs);
        QFETCH(double, seconds);
        QFETCH(QString, output);
        const QStringList outputs =
            writeSecondsStems(fileName, encoding, inMs, outMs, seconds, output);
        QCOMPARE(outputs.size(), 2);
        // AVI keeps no times for its sound: a stem plays as its source plays (an MP3's encoder
        // delay heard, frames ffmpeg moved off their slots, B-frames shown late), and nothing
        // may add to that (the frame slots are 40 ms).
        const QString source = m_dir.filePath(fileName);
        const bool avi = outputs[0].endsWith(".avi");
        for (const QString &output : outputs) {
            const QString problem =
                rangeProblem(output, inMs, outMs, StemPicture::shownLead, avi ? 0.012 : 0.045,
                             avi ? &played(source) : nullptr);
            QVERIFY2(problem.isEmpty(), qPrintable(QFileInfo(output).fileName() + ": " + problem));
        }
        const QString problem = stemsProblem(outputs);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // ffmpeg's packed XviD marks the empty frame after each picture as key too, and its seek
        // in the AVI lands there: a copy from inside the file starts without its picture. The
        // stems share their picture: the first one tells.
        const bool packed = encoding.contains("libxvid") && inMs > 0;
        if (!packed && decodeErrors(source).isEmpty()) {
            const QString errors = decodeErrors(outputs[0]);
            QVERIFY2(errors.isEmpty(),
                     qPrintable(QFileInfo(outputs[0]).fileName() + ": " + errors));
        }
    }

private slots:
    // A picture the encoder refuses (4:2:0 needs even sizes) is copied from its keyframe
    // instead, however far before the range.
    void encodingFallsBackToTheCopy()
    {
        const QStringList oddSize{"-vf",     "scale=65:37", "-c:v", "libx264", "-pix_fmt",
                                  "yuv444p", "-g",          "1000", "-c:a",    "aac"};
        const QStringList outputs = writeSecondsStems("odd-size.mkv", oddSize, 2300, 3900);
        QCOMPARE(outputs.size(), 2);
        for (const QString &output : outputs) {
            const QString problem = rangeProblem(output, 2300, 3900, 2.3);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        const QString problem = stemsProblem(outputs);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A task's stems share the encoded picture: it is encoded once, and every stem copies it
    // in the same way.
    void stemsShareTheEncodedPicture()
    {
        const QString source = TestFixtures::makeSecondsVideo(
            m_dir.path(), "shared.mkv",
            {"-c:v", "libx264", "-sc_threshold", "0", "-g", "1000", "-c:a", "aac"}, 4.0);
        QVERIFY(!source.isEmpty());
        // ffmpeg itself, behind a script that logs its arguments.
        const QString log = m_dir.filePath("shared-calls.txt");
        const QString logging =
            TestFixtures::makeScript(m_dir.path(), "logging-ffmpeg",
                                     QString("printf '%s\\n' \"$@\" -- >>'%1'\nexec '%2' \"$@\"")
                                         .arg(log, TestFixtures::ffmpegPath()));
        qputenv("MIRAVO_FFMPEG", logging.toUtf8());
        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(loadIdentityModels(engine));
        AVS_Task task = makeTask(TaskMediaType::Video, "mkv", 2300, 3900);
        task.setUrl(source.toStdString());
        task.modelTypes = {Instrumental, Vocals};
        task.set_stateWaiting();
        engine.processTask(task);
        qunsetenv("MIRAVO_FFMPEG");

        QCOMPARE(task.getState(), int(TaskState::Finished));
        QCOMPARE(task.getOutFiles().size(), size_t(2));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList encodes, writes; // the calls that encode the picture and write a stem
        for (const QString &call : QString::fromUtf8(file.readAll()).split("--\n")) {
            if (call.contains(".wav\n"))
                writes << call.simplified();
            else if (call.contains("-c:v\nlibx264\n"))
                encodes << call.simplified();
        }
        QCOMPARE(encodes.size(), 1);
        QCOMPARE(writes.size(), 2);
        const QString picture = encodes[0].section(' ', -1);
        QVERIFY2(!QFile::exists(picture), qPrintable(picture));
        for (const QString &write : writes)
            QVERIFY2(write.contains("-i " + picture + " ") && write.contains("-c:v copy"),
                     qPrintable(write));
    }

    // The encoded picture is written beside the stems, in the output folder: a temporary folder
    // with room for a stem's sound alone does not fail the task, and a full disk is named as
    // the one that is full.
    void encodedPictureBesideTheStems_data()
    {
        QTest::addColumn<bool>("outputFull"); // else the temporary folder is full
        QTest::newRow("temporary folder full") << false;
        QTest::newRow("output folder full") << true;
    }

    void encodedPictureBesideTheStems()
    {
        QFETCH(bool, outputFull);
        const QString source = TestFixtures::makeSecondsVideo(
            m_dir.path(), "beside.mkv",
            {"-c:v", "libx264", "-sc_threshold", "0", "-g", "1000", "-c:a", "aac"}, 4.0);
        QVERIFY(!source.isEmpty());
        AVS_Task task = makeTask(TaskMediaType::Video, "mkv", 2300, 3900);
        task.setUrl(source.toStdString());
        task.modelTypes = {Instrumental, Vocals};
        task.set_stateWaiting();
        const QString full = outputFull ? QString::fromStdString(task.outDir) : m_tmp;
        // ffmpeg, refusing for want of room whatever it would write into that folder.
        const QString refusing = TestFixtures::makeScript(
            m_dir.path(), QString("full-ffmpeg-%1").arg(outputFull),
            QString("for last; do :; done\n"
                    "case \"$last\" in '%1'/*) echo \"$last: No space left on device\" >&2; "
                    "exit 1;; esac\n"
                    "exec '%2' \"$@\"")
                .arg(full, TestFixtures::ffmpegPath()));
        qputenv("MIRAVO_FFMPEG", refusing.toUtf8());
        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(loadIdentityModels(engine));
        engine.processTask(task);
        qunsetenv("MIRAVO_FFMPEG");

        const QString info = QString::fromStdString(task.getOutInfo());
        if (outputFull) {
            QCOMPARE(task.getState(), int(TaskState::Error));
            QVERIFY2(info.contains("输出文件夹所在的磁盘已满: " + full), qPrintable(info));
            QVERIFY(task.getOutFiles().empty());
            return;
        }
        QCOMPARE(info, QString());
        QCOMPARE(task.getState(), int(TaskState::Finished));
        QCOMPARE(task.getOutFiles().size(), size_t(2));
        for (const std::string &output : task.getOutFiles())
            QCOMPARE(ffprobe(QString::fromStdString(output)).count("codec_type=video"), 1);
    }

    // H.264 in FLV and AVI, which the multimedia framework here reads as sound alone: the
    // page's probe takes them as video in their own container, and a new task's stems keep the
    // picture over the whole file.
    void probedH264KeepsThePicture_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("encoding");
        const QStringList h264{"-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"};
        QTest::newRow("flv, MP3") << "flv" << h264 + QStringList{"-bf", "0", "-c:a", "libmp3lame"};
        QTest::newRow("flv, B-frames, AAC") << "flv" << h264 + QStringList{"-c:a", "aac"};
        QTest::newRow("avi, MP3") << "avi" << h264 + QStringList{"-bf", "0", "-c:a", "libmp3lame"};
        QTest::newRow("avi, B-frames, PCM") << "avi" << h264 + QStringList{"-c:a", "pcm_s16le"};
    }

    void probedH264KeepsThePicture()
    {
        QFETCH(QString, container);
        QFETCH(QStringList, encoding);
        qunsetenv("MIRAVO_FFMPEG");
        QSettings(ORGANIZATION_Name, APPLICATION_Name).remove(QSettings_KEY_AVS_OutType_suffix);
        const QString dir = m_dir.filePath(QString("h264/") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(dir + "/out"));
        const QString input =
            TestFixtures::makeSecondsVideo(dir, "clip." + container, encoding, 3.0);
        QVERIFY(!input.isEmpty());

        AVS_Task task;
        QVERIFY(AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(input)));
        QCOMPARE(task.mediaType, int(TaskMediaType::Video));
        QCOMPARE(QString::fromStdString(task.outSuffix), container);
        QCOMPARE(task.inTimeMs, 0LL);
        task.outDir = (dir + "/out").toStdString();
        task.modelTypes = {Instrumental, Vocals};
        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(loadIdentityModels(engine));
        engine.processTask(task);

        QCOMPARE(QString::fromStdString(task.getOutInfo()), QString());
        QCOMPARE(task.getState(), int(TaskState::Finished));
        QCOMPARE(task.getOutFiles().size(), size_t(2));
        for (const std::string &output : task.getOutFiles()) {
            const QString path = QString::fromStdString(output);
            QCOMPARE(ffprobe(path).count("codec_type=video"), 1);
            const auto [first, end] = streamSpan(path, "video");
            // (B-frames start it a little late, as in the source.)
            QVERIFY2(first <= 0.1 && end - first >= 2.9,
                     qPrintable(QString("%1: picture %2 to %3 s").arg(path).arg(first).arg(end)));
        }
    }

    // ffmpeg's packet listing: times at the listing's offset, the decoding time where a packet
    // has no presentation time (AVI) and each packet's decoding time, keyframes by their flags.
    // A phone's video turned for display by its header: the stems show it turned as the source
    // does, copied (the header kept) or encoded (decoded turned, into upright frames).
    void turnedPhoneVideoStaysTurned_data()
    {
        QTest::addColumn<qint64>("inMs");
        QTest::addColumn<qint64>("outMs");
        QTest::addColumn<double>("seconds");
        QTest::newRow("from 0 s, copied") << qint64(0) << qint64(4000) << 4.0;
        QTest::newRow("22 s after the keyframe, encoded") << qint64(22300) << qint64(23900) << 24.0;
    }

    void turnedPhoneVideoStaysTurned()
    {
        QFETCH(qint64, inMs);
        QFETCH(qint64, outMs);
        QFETCH(double, seconds);
        const QString fileName = QString("turned-%1.mov").arg(seconds);
        const QString source = TestFixtures::makeSecondsVideo(
            m_dir.path(), fileName,
            {"-c:v", "libx264", "-sc_threshold", "0", "-g", "1000", "-c:a", "aac"}, seconds);
        QVERIFY(!source.isEmpty());
        QVERIFY(TestFixtures::turnVideo(source, 90));
        const double shown = TestFixtures::shownAspect(source);
        QVERIFY(qAbs(shown - 36.0 / 64) < 0.01);
        const QStringList outputs = writeSecondsStems(fileName, {}, inMs, outMs, seconds);
        QCOMPARE(outputs.size(), 2);
        for (const QString &output : outputs) {
            QVERIFY2(output.endsWith(".mov"), qPrintable(output));
            QCOMPARE(TestFixtures::shownAspect(output), shown);
        }
    }

    void keyframeListing()
    {
        const QByteArray listing =
            "#tb 0: 1/90000\n"
            "#media_type 0: video\n"
            "0,      -3600,          0,     3600,     1714, 0xff905707, S=1,"
            "        1\n"
            "0,          0,      10800,     3600,      900, 0x12345678, F=0x0\n"
            "0,      43200, -9223372036854775808,     3600,  900, 0x1, F=0x5\n";
        const QList<PictureSeek::Packet> packets = PictureSeek::parseListing(listing, 2.0);
        QCOMPARE(packets.size(), 3);
        QCOMPARE(packets[0].time, 2.0);
        QVERIFY(packets[0].key);
        QCOMPARE(packets[1].time, 2.12);
        QCOMPARE(packets[1].decode, 2.0);
        QVERIFY(!packets[1].key);
        QCOMPARE(packets[2].time, 2.48);
        QCOMPARE(packets[2].decode, 2.48);
        QVERIFY(packets[2].key);
    }

    // Every input ffmpeg reads separates: the real loader (ffmpeg, or the framework's decoder
    // where that fails) and the identity model give stems whose sound lasts the range, in the
    // format the input is followed to.
    void separatesEveryInput_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : TestFixtures::sampleKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void separatesEveryInput()
    {
        QFETCH(QString, kind);
        qunsetenv("MIRAVO_FFMPEG");
        const QString dir = m_dir.filePath("inputs/" + kind);
        QVERIFY(QDir().mkpath(dir));
        const QString input = TestFixtures::makeSample(dir, kind, 6.0);
        QVERIFY(!input.isEmpty());
        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        QVERIFY(loadIdentityModels(engine));
        const int mediaType =
            TestFixtures::sampleIsVideo(kind) ? TaskMediaType::Video : TaskMediaType::Audio;
        AVS_Task task = makeTask(mediaType, "", 1000, 4500);
        task.setName(TaskFiles::taskName(input));
        task.setUrl(input.toStdString());
        task.outSuffix = OutputFormat::followInputStem(input.toStdString(), mediaType);
        task.modelTypes = {Instrumental, Vocals};
        task.set_stateWaiting();
        engine.processTask(task);

        QCOMPARE(QString::fromStdString(task.getOutInfo()), QString());
        QCOMPARE(task.getState(), int(TaskState::Finished));
        const std::vector<std::string> outputs = task.getOutFiles();
        QCOMPARE(outputs.size(), size_t(2));
        for (const std::string &output : outputs) {
            const QString path = QString::fromStdString(output);
            QVERIFY2(QFileInfo(path).suffix() == QString::fromStdString(task.outSuffix) &&
                         !QFileInfo(path).fileName().startsWith('.'),
                     qPrintable(path));
            const double seconds = TestFixtures::streamSeconds(path, "0:a:0");
            QVERIFY2(std::abs(seconds - 3.5) <= 0.1,
                     qPrintable(QString("%1: %2 s").arg(path).arg(seconds)));
        }
    }

    // A Stop while the input is still being decoded cancels the task.
    void stopDuringTheDecodeCancels()
    {
        const QString pidFile = m_dir.filePath("decoding.pid");
        QFile::remove(pidFile);
        const QString standIn = TestFixtures::makeScript(
            m_dir.path(), "slow-ffmpeg", "echo $$ > '" + pidFile + "'\nexec sleep 60");
        qputenv("MIRAVO_FFMPEG", standIn.toLocal8Bit());
        // The loader decodes through the stand-in for ffmpeg, which never ends.
        const QString text = m_dir.filePath("words.mp3");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no sound in here\n");
        file.close();

        AVS_QTLoaderFile loader;
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        std::atomic<bool> stop{false};
        engine.stopFlag = &stop;
        AVS_Task task = makeTask(TaskMediaType::Audio, "wav", 0, 3000);
        task.setUrl(text.toStdString());
        task.modelTypes = {Vocals};
        task.set_stateWaiting();
        // The engine waits on this thread without an event loop: the stop comes from another,
        // once the decode runs.
        std::atomic<bool> ended{false};
        std::thread stopper([&] {
            while (QFileInfo(pidFile).size() == 0 && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stop = true;
        });
        bool cancelled = false;
        try {
            engine.processTask(task);
        } catch (const OperationCanceledException &) {
            cancelled = true;
        }
        ended = true;
        stopper.join();
        qunsetenv("MIRAVO_FFMPEG");
        QVERIFY(cancelled);
        QCOMPARE(task.getState(), int(TaskState::Cancel));
        QVERIFY(loader.stopFlag == nullptr);
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QVERIFY(!TestFixtures::processAlive(pid.readAll().trimmed().toLongLong()));
    }
};

QTEST_GUILESS_MAIN(TestAvsOutput)
#include "tst_avs_output.moc"
