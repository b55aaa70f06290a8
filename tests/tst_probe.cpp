/*
 * Checks the probes that turn a dropped file into a task: if_hasVideo fills an AVS_Task for the
 * sound-separation page, and SR_if_hasVideo fills an SR_Task for the upscaling page. It also
 * checks getShowInfo's row text and showFileFromFinder. initTestCase builds every fixture once in
 * one temporary directory with ffmpeg and the TestFixtures makers, and the tests look files up by
 * key through media or m_samples. init runs before each test function. It clears the application's
 * QSettings and restores the two static probe limits, because several tests write settings or
 * lower those limits. Most tests are data-driven: a _data function lists rows, and the matching
 * test fetches the columns by name.
 */
#include "AVS_Task.h"
#include "AVS_Task_QTtool.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "SR_Task.h"
#include "TestFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Media probing of new tasks, the rows' info text and revealing files.
class TestProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void audioProbe_data();
    void audioProbe();
    void srProbe_data();
    void srProbe();
    void srProbeTakesWhatItIs_data();
    void srProbeTakesWhatItIs();
    void srProbeShowsPhotosAsViewersDo_data();
    void srProbeShowsPhotosAsViewersDo();
    void srProbeReadsPercentNamesAsThemselves_data();
    void srProbeReadsPercentNamesAsThemselves();
    void everyInputFfmpegReads_data();
    void everyInputFfmpegReads();
    void brokenFilesAreStillRefused_data();
    void brokenFilesAreStillRefused();
    void names_data();
    void names();
    void extensions_data();
    void extensions();
    void probeTimeLimits();
    void avsShowInfo_data();
    void avsShowInfo();
    void srShowInfo_data();
    void srShowInfo();
    void reveal();

private:
    QString media(const QString &kind);

    // One directory holds all fixtures; QTemporaryDir removes it with its files when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Maps a fixture key, mostly the file name, to its absolute path; the keys must match the
    // names used in the _data rows.
    QMap<QString, QString> m_files;
    QMap<QString, QString> m_samples; // kind -> 6 s file
};

// A failed QVERIFY here ends the whole test case, and every later test relies on these files.
void TestProbe::initTestCase()
{
    const QString d = m_dir.path();
    m_files["song.flac"] = d + "/song.flac";
    QVERIFY(
        TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", m_files["song.flac"]}));
    m_files["tone.wav"] = TestFixtures::makeWav(d, "tone.wav", 1.0);
    m_files["clip.mp4"] = TestFixtures::makeVideo(d, "clip.mp4", 1.0);
    m_files["silent.mp4"] = TestFixtures::makeVideo(d, "silent.mp4", 1.0, false);
    m_files["silent.mkv"] = TestFixtures::makeVideo(d, "silent.mkv", 1.0, false);
    m_files["silent.ts"] = TestFixtures::makeVideo(d, "silent.ts", 1.0, false);
    // Reusable ffmpeg inputs: a 64x36 test pattern at 25 fps and a 440 Hz tone, each 1 s long.
    const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
    // A sound track without a single packet.
    m_files["empty sound.ts"] = d + "/empty sound.ts";
    // With d=0 the null audio source is empty, so the video is paired with an AAC track that has
    // no packets.
    QVERIFY(TestFixtures::runFfmpeg(
        picture + QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=0", "-map", "0:v",
                              "-map", "1:a", "-c:a", "aac", m_files["empty sound.ts"]}));
    // Sound the media player has no decoder for.
    m_files["adpcm.avi"] = d + "/adpcm.avi";
    // ADPCM IMA WAV sound beside MPEG-4 video in an AVI container.
    QVERIFY(TestFixtures::runFfmpeg(
        picture + tone +
        QStringList{"-c:v", "mpeg4", "-c:a", "adpcm_ima_wav", "-ac", "2", m_files["adpcm.avi"]}));
    // H.264 in FLV and AVI, which the media player here reads as sound only.
    for (const QString &container : {QStringLiteral("flv"), QStringLiteral("avi")}) {
        // 2 containers × 2 B-frame settings × 3 sound codecs give 12 files named like "h264 bf2
        // aac.flv"; audioProbe_data builds the same names, so its rows find them.
        for (const QString &frames : {QStringLiteral("0"), QStringLiteral("2")}) {
            for (const QString &sound : {QStringLiteral("libmp3lame"), QStringLiteral("aac"),
                                         QStringLiteral("pcm_s16le")}) {
                const QString name = "h264 bf" + frames + " " + sound + "." + container;
                m_files[name] = d + "/" + name;
                QVERIFY2(TestFixtures::runFfmpeg(picture + tone +
                                                 QStringList{"-c:v", "libx264", "-bf", frames,
                                                             "-pix_fmt", "yuv420p", "-c:a", sound,
                                                             m_files[name]}),
                         qPrintable(name));
            }
        }
    }
    m_files["cover.mp3"] = d + "/cover.mp3";
    const QString cover = TestFixtures::makeImage(d, "cover.png", 64, 64);
    // The PNG goes into the MP3 as a video stream marked attached_pic, so the file's only picture
    // stream is a cover.
    QVERIFY(TestFixtures::runFfmpeg(
        tone + QStringList{"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v",
                           "copy", "-disposition:v", "attached_pic", m_files["cover.mp3"]}));
    m_files["cover.m4a"] = d + "/cover.m4a";
    // The same for M4A, except that the cover is re-encoded as MJPEG.
    QVERIFY(TestFixtures::runFfmpeg(
        tone + QStringList{"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "aac", "-c:v",
                           "mjpeg", "-disposition:v", "attached_pic", m_files["cover.m4a"]}));
    // A phone clip held upright: its description goes on with metadata and side data lines.
    m_files["upright.mov"] = TestFixtures::makeVideo(d, "upright.mov", 1.0);
    // The finished clip is turned by 90 degrees.
    QVERIFY(TestFixtures::turnVideo(m_files["upright.mov"], 90));
    m_files["picture.png"] = TestFixtures::makeImage(d, "picture.png", 320, 90);
    // 184 MB of pixels: beyond what Qt's reader takes whole.
    m_files["large.png"] = TestFixtures::makeImage(d, "large.png", 12800, 3600);
    // A duration of 1/25 s at 25 fps gives a single frame.
    m_files["one.frame.mp4"] =
        TestFixtures::makeVideo(d, "one.frame.mp4", 1.0 / 25, false, "64x36", 25);
    m_files["notes.txt"] = d + "/notes.txt";
    QFile text(m_files["notes.txt"]);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not media at all\n");
    text.close();
    // Only a path: no file is ever written there.
    m_files["missing.mp4"] = d + "/missing.mp4";
    // Every key must have a non-empty path; on failure the key is printed.
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));

    const QString samples = d + "/samples";
    QVERIFY(QDir().mkpath(samples));
    // One 6 s sample per kind, all in their own subdirectory.
    for (const QString &kind : TestFixtures::sampleKinds()) {
        m_samples[kind] = TestFixtures::makeSample(samples, kind, 6.0);
        QVERIFY2(!m_samples[kind].isEmpty(), qPrintable(kind));
    }
}

void TestProbe::init()
{
    // Clears settings written by an earlier row, such as output types, so they cannot change the
    // next probe.
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
    // Restores the limits that probeTimeLimits and brokenFilesAreStillRefused lower.
    AVS_Task_QTtool::playerTimeoutMs = 15000;
    AVS_Task_QTtool::ffmpegTimeoutMs = 20000;
}

QString TestProbe::media(const QString &kind)
{
    // QMap::value returns an empty string for an unknown key.
    return m_files.value(kind);
}

void TestProbe::audioProbe_data()
{
    QTest::addColumn<QString>("file");
    // setting is the output suffix written to settings. "default" and an empty setting both keep
    // the input's suffix, while "mp3" or "wav" force it. mediaType is 0 for video and 2 for audio.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("audio, default keeps flac") << "song.flac"
                                               << "default" << true << 2 << "flac";
    QTest::newRow("audio, no setting keeps wav") << "tone.wav"
                                                 << "" << true << 2 << "wav";
    QTest::newRow("video with sound, mp3") << "clip.mp4"
                                           << "mp3" << true << 0 << "mp3";
    QTest::newRow("mp3 with a cover picture") << "cover.mp3"
                                              << "default" << true << 2 << "mp3";
    QTest::newRow("m4a with a cover picture") << "cover.m4a"
                                              << "default" << true << 2 << "m4a";
    // The player shows no picture here; ffmpeg does.
    for (const QString &container : {QStringLiteral("flv"), QStringLiteral("avi")}) {
        for (const QString &frames : {QStringLiteral("0"), QStringLiteral("2")}) {
            for (const QString &sound : {QStringLiteral("libmp3lame"), QStringLiteral("aac"),
                                         QStringLiteral("pcm_s16le")}) {
                const QString name = "h264 bf" + frames + " " + sound + "." + container;
                // Each of the 12 H.264 files counts as video, and the default setting keeps its
                // container as the suffix.
                QTest::newRow(qPrintable(name)) << name << "default" << true << 0 << container;
            }
        }
    }
    QTest::newRow("sound the player cannot decode") << "adpcm.avi"
                                                    << "wav" << true << 0 << "wav";
    // Files with no sound track, or an empty one, are refused, as are pictures, text and absent
    // files.
    QTest::newRow("mp4 without sound") << "silent.mp4"
                                       << "default" << false << 0 << "";
    QTest::newRow("mkv without sound") << "silent.mkv"
                                       << "default" << false << 0 << "";
    QTest::newRow("ts without sound, described by ffmpeg") << "silent.ts"
                                                           << "default" << false << 0 << "";
    QTest::newRow("ts with an empty sound track") << "empty sound.ts"
                                                  << "default" << false << 0 << "";
    QTest::newRow("image") << "picture.png"
                           << "default" << false << 0 << "";
    QTest::newRow("text") << "notes.txt"
                          << "default" << false << 0 << "";
    QTest::newRow("missing") << "missing.mp4"
                             << "default" << false << 0 << "";
}

void TestProbe::audioProbe()
{
    QFETCH(QString, file);
    QFETCH(QString, setting);
    QFETCH(bool, accepted);
    QFETCH(int, mediaType);
    QFETCH(QString, suffix);

    // An empty setting writes nothing, so the key stays absent after init's clear.
    if (!setting.isEmpty())
        QSettings(ORGANIZATION_Name, APPLICATION_Name)
            .setValue(QSettings_KEY_AVS_OutType_suffix, setting);
    const QString path = media(file);
    AVS_Task task;
    QCOMPARE(AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(path)), accepted);
    // A refused probe leaves the task as constructed: NotSet, the name "name" and duration -1.
    if (!accepted) {
        QCOMPARE(task.getState(), int(TaskState::NotSet));
        QCOMPARE(task.getName(), std::string("name"));
        QCOMPARE(task.durationMs, int64_t(-1));
        return;
    }
    QCOMPARE(task.getState(), int(TaskState::Waiting));
    QCOMPARE(task.mediaType, mediaType);
    QCOMPARE(QString::fromStdString(task.outSuffix), suffix);
    QCOMPARE(QString::fromStdString(task.getUrl()), path);
    QCOMPARE(QString::fromStdString(task.getName()), QFileInfo(file).completeBaseName());
    // The fixtures last 1 s; the probed duration must be within 100 ms of that.
    QVERIFY(qAbs(task.durationMs - 1000) <= 100);
    // The selected range is the whole file, from 0 to the full duration.
    QCOMPARE(task.outTimeMs, task.durationMs);
    QCOMPARE(task.inTimeMs, int64_t(0));
}

void TestProbe::srProbe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("imageSetting");
    QTest::addColumn<QString>("videoSetting");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("suffix");

    // Only a lower-case "jpg" image setting is kept; "JPG", "jpeg" and an empty setting all give
    // png.
    QTest::newRow("image, jpg") << "picture.png"
                                << "jpg"
                                << "" << true << 1 << QSize(320, 90) << "jpg";
    QTest::newRow("image, JPG") << "picture.png"
                                << "JPG"
                                << "" << true << 1 << QSize(320, 90) << "png";
    QTest::newRow("image, jpeg") << "picture.png"
                                 << "jpeg"
                                 << "" << true << 1 << QSize(320, 90) << "png";
    // large.png exceeds what Qt's reader takes whole, yet its full size must still be reported.
    QTest::newRow("large photo") << "large.png"
                                 << ""
                                 << "" << true << 1 << QSize(12800, 3600) << "png";
    QTest::newRow("video, default") << "clip.mp4"
                                    << ""
                                    << "default" << true << 0 << QSize(64, 36) << "mp4";
    QTest::newRow("video, mov") << "clip.mp4"
                                << ""
                                << "mov" << true << 0 << QSize(64, 36) << "mov";
    QTest::newRow("video without sound") << "silent.mp4"
                                         << ""
                                         << "" << true << 0 << QSize(64, 36) << "mp4";
    QTest::newRow("one-frame video") << "one.frame.mp4"
                                     << ""
                                     << "" << true << 0 << QSize(64, 36) << "mp4";
    // Sound-only, text and missing files are refused on the upscaling page.
    QTest::newRow("audio only") << "tone.wav"
                                << ""
                                << "" << false << 0 << QSize() << "";
    QTest::newRow("text") << "notes.txt"
                          << ""
                          << "" << false << 0 << QSize() << "";
    QTest::newRow("missing") << "missing.mp4"
                             << ""
                             << "" << false << 0 << QSize() << "";
}

void TestProbe::srProbe()
{
    QFETCH(QString, file);
    QFETCH(QString, imageSetting);
    QFETCH(QString, videoSetting);
    QFETCH(bool, accepted);
    QFETCH(int, mediaType);
    QFETCH(QSize, size);
    QFETCH(QString, suffix);

    // Written and synced before the probe, which must copy the model directory and name into the
    // task.
    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    settings.setValue(QSettings_KEY_SR_Image_OutType, imageSetting);
    settings.setValue(QSettings_KEY_SR_Video_OutType, videoSetting);
    settings.setValue(QSettings_KEY_SR_model_save_path, "/models");
    settings.setValue(QSettings_KEY_SR01_selection_model_name, "realesrgan-x4plus");
    settings.sync();

    SR_Task task;
    // Marker value: an accepted probe sets modelKind to 0, and a refused one must leave 3 in
    // place.
    task.modelKind = 3;
    QCOMPARE(AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(media(file))), accepted);
    if (!accepted) {
        QCOMPARE(task.getState(), int(TaskState::NotSet));
        QCOMPARE(task.modelKind, 3);
        QVERIFY(task.thumbnail.isNull());
        return;
    }
    QCOMPARE(task.getState(), int(TaskState::Waiting));
    QCOMPARE(task.mediaType, mediaType);
    QCOMPARE(task.mediaSize, size);
    QCOMPARE(QString::fromStdString(task.outSuffix), suffix);
    QCOMPARE(task.modelDir, QString("/models"));
    QCOMPARE(task.modelName, QString("realesrgan-x4plus"));
    QCOMPARE(task.modelKind, 0);
    QCOMPARE(QString::fromStdString(task.getName()), QFileInfo(file).completeBaseName());
    if (mediaType == 1) {
        // 320x90 fitted into 160x90 with its aspect kept halves both sides, giving 160x45;
        // pictures have no duration.
        QCOMPARE(task.thumbnail.size(), QSize(160, 45));
        QCOMPARE(task.durationMs, int64_t(0));
        QCOMPARE(task.outTimeMs, int64_t(0));
        return;
    }
    // 64x36 scaled by 2.5 fills 160x90 exactly.
    QCOMPARE(task.thumbnail.size(), QSize(160, 90));
    QVERIFY(task.durationMs > 0);
    QCOMPARE(task.outTimeMs, task.durationMs);
    // The probe asks for the second frame; a one-frame video leaves the thumbnail black.
    const bool black = task.thumbnail.pixel(80, 45) == qRgb(0, 0, 0) &&
                       task.thumbnail.pixel(10, 10) == qRgb(0, 0, 0);
    QCOMPARE(black, file == "one.frame.mp4");
}

// A still picture is a picture whichever reader knows it, a video is a video, and sound whose
// only picture is its cover is no video.
void TestProbe::srProbeTakesWhatItIs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mediaType"); // -1: refused

    // Picture kinds are made on demand in the test; the row's file is the kind behind a "picture:
    // " prefix.
    for (const QString &kind : TestFixtures::pictureKinds())
        QTest::newRow(qPrintable("picture: " + kind)) << "picture: " + kind << 1;
    // These files carry a picture stream that is only a cover, so they are refused.
    QTest::newRow("mp3 with a cover picture") << "cover.mp3" << -1;
    QTest::newRow("m4a with a cover picture") << "cover.m4a" << -1;
    QTest::newRow("one-frame video") << "one.frame.mp4" << 0;
    QTest::newRow("phone clip held upright") << "upright.mov" << 0;
}

void TestProbe::srProbeTakesWhatItIs()
{
    QFETCH(QString, file);
    QFETCH(int, mediaType);

    QString path = media(file);
    if (file.startsWith("picture: ")) {
        // mid(9) strips the 9-character "picture: " prefix, leaving the kind.
        path = TestFixtures::makePicture(m_dir.path(), file.mid(9));
        // An empty path means this format cannot be made here, so the row is skipped rather than
        // failed.
        if (path.isEmpty())
            QSKIP("no maker for this format here");
    }
    SR_Task task;
    QCOMPARE(AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(path)), mediaType >= 0);
    if (mediaType < 0) {
        QCOMPARE(task.getState(), int(TaskState::NotSet));
        return;
    }
    QCOMPARE(task.mediaType, mediaType);
    if (mediaType == TaskMediaType::Image) {
        // Every made picture is 32x32, so its thumbnail fits 160x90 as 90x90.
        QCOMPARE(task.mediaSize, QSize(32, 32));
        QCOMPARE(task.durationMs, int64_t(0));
        QCOMPARE(QString::fromStdString(task.outSuffix), QString("png"));
        // Upright: the dark half on top.
        QCOMPARE(task.thumbnail.size(), QSize(90, 90));
        // The sample at y 10 must be more than 100 grey levels darker than the one at y 80.
        QVERIFY2(qGray(task.thumbnail.pixel(45, 10)) + 100 < qGray(task.thumbnail.pixel(45, 80)),
                 qPrintable(QString::number(task.thumbnail.pixel(45, 10), 16)));
    }
}

// The size and thumbnail of a photo are as a viewer shows it: upright, in its own colours.
void TestProbe::srProbeShowsPhotosAsViewersDo_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("large"); // read at a set size, as a photo of many pixels is

    // Orientation values other than 1 turn or mirror the stored pixels for display, and colour
    // tags or CMYK change how stored values map to shown colours.
    QTest::newRow("adobe rgb, orientation 6") << "adobe rgb" << 6 << false;
    QTest::newRow("display p3, orientation 5") << "display p3" << 5 << false;
    QTest::newRow("untagged, orientation 8") << "untagged" << 8 << false;
    QTest::newRow("cmyk swop") << "cmyk swop" << 1 << false;
    QTest::newRow("adobe rgb, orientation 6, large") << "adobe rgb" << 6 << true;
    QTest::newRow("cmyk swop, orientation 8, large") << "cmyk swop" << 8 << true;
}

void TestProbe::srProbeShowsPhotosAsViewersDo()
{
    QFETCH(QString, colour);
    QFETCH(int, orientation);
    QFETCH(bool, large);

    const QString path = TestFixtures::makePhoto(m_dir.path(), "photo.jpg", colour, orientation);
    QVERIFY(!path.isEmpty());
    // The reference for both size and colours: the photo as a viewer shows it.
    const QImage shown = TestFixtures::viewerPicture(path);
    QVERIFY(!shown.isNull());

    // largeImagePixels is static, so it is saved and put back; a limit of 100 pixels sends any
    // photo down the large-image path.
    const qint64 largePixels = AVS_Task_QTtool::largeImagePixels;
    if (large)
        AVS_Task_QTtool::largeImagePixels = 100;
    SR_Task task;
    const bool accepted = AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(path));
    // Put back before the first check, because a failing QVERIFY returns at once and would leave
    // the lowered limit for later tests.
    AVS_Task_QTtool::largeImagePixels = largePixels;
    QVERIFY(accepted);
    QCOMPARE(task.mediaSize, shown.size());
    const QImage &thumbnail = task.thumbnail;
    // The shown size fitted into 160x90 with its aspect kept; a 300x200 photo, for example, gives
    // 135x90.
    QCOMPARE(thumbnail.size(), shown.size().scaled(160, 90, Qt::KeepAspectRatio));
    // Quarter positions are mapped to each image's own pixels, so the two sizes need not match.
    for (const QPointF &at :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QRgb want = shown.pixel(int(at.x() * shown.width()), int(at.y() * shown.height()));
        const QRgb got =
            thumbnail.pixel(int(at.x() * thumbnail.width()), int(at.y() * thumbnail.height()));
        // At each point the colours may differ by at most 6.
        QVERIFY2(TestFixtures::largestDifference({got}, {want}) <= 6,
                 qPrintable(QString("thumbnail %1, photo shows %2")
                                .arg(QColor(got).name(), QColor(want).name())));
    }
}

// A "%" in a name is no pattern: the file itself is described, not one the pattern names.
void TestProbe::srProbeReadsPercentNamesAsThemselves_data()
{
    QTest::addColumn<int>("index");
    // One row per name, tagged with its row text; the test fetches the name again by index.
    const QList<TestFixtures::PercentName> names = TestFixtures::percentNames();
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names[i].row)) << i;
}

void TestProbe::srProbeReadsPercentNamesAsThemselves()
{
    QFETCH(int, index);
    const TestFixtures::PercentName name = TestFixtures::percentNames().at(index);
    QTemporaryDir dir;
    const QString path = TestFixtures::makePercentNamed(dir.path(), name);
    QVERIFY(!path.isEmpty());

    SR_Task task;
    QVERIFY(AVS_Task_QTtool::SR_if_hasVideo(task, QUrl::fromLocalFile(path)));
    // seconds > 0 marks a 64x48 video fixture; otherwise the file is a 32x32 picture.
    const bool video = name.seconds > 0;
    QCOMPARE(task.mediaType, int(video ? TaskMediaType::Video : TaskMediaType::Image));
    QCOMPARE(task.mediaSize, video ? QSize(64, 48) : QSize(32, 32));
    const QRgb got = task.thumbnail.pixel(task.thumbnail.width() / 2, task.thumbnail.height() / 2);
    // At the thumbnail's centre, red must exceed blue by more than 100.
    QVERIFY2(qRed(got) > qBlue(got) + 100, qPrintable(QColor(got).name()));
}

// Everything ffmpeg reads is taken, also where the media player gives no duration (MP3 without a
// Xing header, raw AAC, AC3, MP2) or cannot open the file at all (MPEG-TS, MPEG-PS).
void TestProbe::everyInputFfmpegReads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    // Paired by index with sampleKinds, so the order must match; the size check fails the data
    // function if the lengths differ.
    const QStringList suffixes{"mp3", "mp3", "aac", "ac3", "mp2", "flac",
                               "ogg", "wav", "mp4", "ts",  "mpg", "wav"};
    const QStringList kinds = TestFixtures::sampleKinds();
    QCOMPARE(kinds.size(), suffixes.size());
    for (int i = 0; i < kinds.size(); ++i)
        QTest::newRow(qPrintable(kinds[i])) << kinds[i] << suffixes[i];
}

void TestProbe::everyInputFfmpegReads()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    AVS_Task task;
    QVERIFY(AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(m_samples[kind])));
    QCOMPARE(task.getState(), int(TaskState::Waiting));
    // Samples last 6 s; the probe may be off by 250 ms either way, and the measured value is
    // printed on failure.
    QVERIFY2(qAbs(task.durationMs - 6000) <= 250, qPrintable(QString::number(task.durationMs)));
    QCOMPARE(task.outTimeMs, task.durationMs);
    QCOMPARE(task.mediaType,
             int(TestFixtures::sampleIsVideo(kind) ? TaskMediaType::Video : TaskMediaType::Audio));
    QCOMPARE(QString::fromStdString(task.getName()),
             QFileInfo(TestFixtures::sampleFileName(kind)).completeBaseName());
    QCOMPARE(QString::fromStdString(task.outSuffix), suffix);
}

// Files nothing can read are refused as before: by the player's error (then ffmpeg's, at once)
// or by the player's time limit, which is not followed by a wait for ffmpeg.
void TestProbe::brokenFilesAreStillRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("text named mp3") << "text.mp3";
    QTest::newRow("truncated mp4") << "truncated.mp4";
}

void TestProbe::brokenFilesAreStillRefused()
{
    QFETCH(QString, file);
    const QString path = m_dir.filePath(file);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Either a text file under an .mp3 name, or the first third of the 6 s mp4 sample.
    if (file == "text.mp3") {
        out.write("not a sound at all\n");
    } else {
        QFile whole(m_samples["mp4"]);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        out.write(whole.read(whole.size() / 3));
    }
    out.close();

    // A short player limit with a long ffmpeg limit: finishing in under 60 s shows that the
    // refusal never waited out the 120 s ffmpeg limit.
    AVS_Task_QTtool::playerTimeoutMs = 3000;
    AVS_Task_QTtool::ffmpegTimeoutMs = 120000;
    QElapsedTimer clock;
    clock.start();
    AVS_Task task;
    QVERIFY(!AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(path)));
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(task.getState(), int(TaskState::NotSet));
}

// The name that outputs carry: the file name without its last suffix, never empty, never hidden.
void TestProbe::names_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "song.mp3"
                           << "song";
    QTest::newRow("title with a dot") << "Mr. Brightside.wav"
                                      << "Mr. Brightside";
    QTest::newRow("track number") << "01. Intro.mp3"
                                  << "01. Intro";
    QTest::newRow("frame rate") << "clip_29.97.mov"
                                << "clip_29.97";
    QTest::newRow("up to the last dot") << "take.v1.png"
                                        << "take.v1";
    QTest::newRow("no suffix") << "notes"
                               << "notes";
    QTest::newRow("ending in a dot") << "take."
                                     << "take";
    // A leading dot is dropped along with the suffix.
    QTest::newRow("hidden") << ".hidden.wav"
                            << "hidden";
    QTest::newRow("hidden with two suffixes") << ".mix.v2.wav"
                                              << "mix.v2";
    // Only the leading dots go; the text after them becomes the name, and "..." leaves nothing, so
    // it becomes "unnamed".
    QTest::newRow("dots only before the suffix") << "...wav"
                                                 << "wav";
    QTest::newRow("dots only") << "..."
                               << "unnamed";
}

void TestProbe::names()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    // The same names on both pages: sound for the separation, a picture for the upscaling.
    const QString sound = m_dir.filePath("names/sound/" + file);
    const QString picture = m_dir.filePath("names/picture/" + file);
    QVERIFY(QDir().mkpath(QFileInfo(sound).path()) && QDir().mkpath(QFileInfo(picture).path()));
    // QFile::copy does not overwrite, so any file left at the path is removed first.
    QFile::remove(sound);
    QFile::remove(picture);
    QVERIFY(QFile::copy(media("tone.wav"), sound));
    // Whatever the suffix, every name gets tone.wav as content for the sound page and picture.png
    // for the upscaling page.
    QVERIFY(QFile::copy(media("picture.png"), picture));

    AVS_Task avs;
    QVERIFY(AVS_Task_QTtool::if_hasVideo(avs, QUrl::fromLocalFile(sound)));
    QCOMPARE(QString::fromStdString(avs.getName()), name);
    SR_Task sr;
    QVERIFY(AVS_Task_QTtool::SR_if_hasVideo(sr, QUrl::fromLocalFile(picture)));
    QCOMPARE(QString::fromStdString(sr.getName()), name);
}

// With the output set to follow the input, an extension ffmpeg cannot write becomes wav for
// sound and mp4 for a video, on both pages; the upscaling page takes no sound-only file.
void TestProbe::extensions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("avsSuffix");
    QTest::addColumn<QString>("srSuffix"); // empty: refused

    QTest::newRow("sound without suffix") << "tone"
                                          << "wav"
                                          << "wav"
                                          << "";
    QTest::newRow("video without suffix") << "clip"
                                          << "mp4"
                                          << "mp4"
                                          << "mp4";
    QTest::newRow("sound in an unwritable container") << "tone.rmvb"
                                                      << "wav"
                                                      << "wav"
                                                      << "";
    QTest::newRow("video in an unwritable container") << "clip.rmvb"
                                                      << "mp4"
                                                      << "mp4"
                                                      << "mp4";
    QTest::newRow("flac") << "tone.flac"
                          << "flac"
                          << "flac"
                          << "";
    QTest::newRow("mkv") << "clip.mkv"
                         << "mkv"
                         << "mkv"
                         << "mkv";
}

void TestProbe::extensions()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(QString, avsSuffix);
    QFETCH(QString, srSuffix);

    // One directory per row, named by its data tag, so files of the same name in different rows
    // cannot collide.
    const QString dir = m_dir.filePath("extensions/" + QString(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    // content picks the maker: a wav, a flac sample, or a 1 s video in that container.
    const QString made = content == "wav"    ? TestFixtures::makeWav(dir, "made.wav", 1.0)
                         : content == "flac" ? TestFixtures::makeSample(dir, "flac", 1.0)
                                             : TestFixtures::makeVideo(dir, "made." + content, 1.0);
    QVERIFY(!made.isEmpty());
    const QString path = QDir(dir).filePath(file);
    // Renamed to the row's name unless the maker already wrote that path.
    QVERIFY(made == path || QFile::rename(made, path));

    AVS_Task avs;
    QVERIFY(AVS_Task_QTtool::if_hasVideo(avs, QUrl::fromLocalFile(path)));
    QCOMPARE(QString::fromStdString(avs.outSuffix), avsSuffix);
    SR_Task sr;
    // The upscaling probe refuses sound-only files, marked by an empty srSuffix.
    QCOMPARE(AVS_Task_QTtool::SR_if_hasVideo(sr, QUrl::fromLocalFile(path)), !srSuffix.isEmpty());
    if (!srSuffix.isEmpty())
        QCOMPARE(QString::fromStdString(sr.outSuffix), srSuffix);
}

void TestProbe::probeTimeLimits()
{
    // A media player that has not finished loading when the limit passes refuses the file.
    AVS_Task_QTtool::playerTimeoutMs = 1;
    AVS_Task avs;
    QVERIFY(!AVS_Task_QTtool::if_hasVideo(avs, QUrl::fromLocalFile(media("clip.mp4"))));
    QCOMPARE(avs.getState(), int(TaskState::NotSet));

    // An ffmpeg that never ends is killed at the limit and refuses the file.
    const QString hanging =
        TestFixtures::makeScript(m_dir.path(), "hanging-ffmpeg", "exec sleep 60");
    // The environment variable points the probe at a script that only sleeps for 60 s, and the
    // limit is cut to 300 ms.
    qputenv("MIRAVO_FFMPEG", hanging.toLocal8Bit());
    AVS_Task_QTtool::ffmpegTimeoutMs = 300;
    SR_Task sr;
    const bool accepted =
        AVS_Task_QTtool::SR_if_hasVideo(sr, QUrl::fromLocalFile(media("clip.mp4")));
    // Unset before the checks, since a failing QVERIFY returns at once and would leave the script
    // in place for later tests.
    qunsetenv("MIRAVO_FFMPEG");
    QVERIFY(!accepted);
    QCOMPARE(sr.getState(), int(TaskState::NotSet));
}

void TestProbe::avsShowInfo_data()
{
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<int>("modelKind");
    QTest::addColumn<QList<int>>("stems");
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<QString>("text");

    // 205000 ms is 3 min 25 s, shown as 00:03:25; the stems print as " 0, 1," inside the brackets
    // after the model kind.
    QTest::newRow("audio, both stems")
        << 2 << 0 << QList<int>{0, 1} << qint64(205000)
        << "TimeRange: 00:00:00<->00:03:25\nmedia: audio\ntype: 0 [ 0, 1,]\nout type: mp3\n";
    // 1500 ms is cut down to whole seconds, 00:00:01.
    QTest::newRow("video, no stems")
        << 0 << 0 << QList<int>{} << qint64(1500)
        << "TimeRange: 00:00:00<->00:00:01\nmedia: video\ntype: 0 []\nout type: mp3\n";
    // mediaType 1 gives an empty media name here, and a modelKind other than 0 drops the type
    // line.
    QTest::newRow("other model kind, other media")
        << 1 << 1 << QList<int>{1} << qint64(0)
        << "TimeRange: 00:00:00<->00:00:00\nmedia: \nout type: mp3\n";
    // 86400000 ms is 24 h, and the end time is then left empty.
    QTest::newRow("a day or more")
        << 2 << 0 << QList<int>{1} << qint64(86400000)
        << "TimeRange: 00:00:00<->\nmedia: audio\ntype: 0 [ 1,]\nout type: mp3\n";
}

void TestProbe::avsShowInfo()
{
    QFETCH(int, mediaType);
    QFETCH(int, modelKind);
    QFETCH(QList<int>, stems);
    QFETCH(qint64, outMs);
    QFETCH(QString, text);

    AVS_Task task;
    task.mediaType = mediaType;
    task.modelKind = modelKind;
    for (int stem : stems)
        task.modelTypes.push_back(AVS_MDXNet_Models_Type(stem));
    task.inTimeMs = 0;
    task.outTimeMs = outMs;
    task.outSuffix = "mp3";
    QCOMPARE(AVS_Task_QTtool::getShowInfo(&task), text);
    // Through a TaskBasis pointer the other overload is chosen, and it returns empty text even for
    // an AVS_Task.
    QVERIFY(AVS_Task_QTtool::getShowInfo(static_cast<TaskBasis *>(&task)).isEmpty());
}

void TestProbe::srShowInfo_data()
{
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<int>("modelKind");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text");

    // Pictures get no TimeRange line; the scale comes from the model name, 4 for
    // realesrgan-x4plus.
    QTest::newRow("image, known model")
        << 1 << 0 << "realesrgan-x4plus"
        << "media: image\ntype: 0 [realesrgan-x4plus]\nscaled: 4\nout type: png\n";
    // In and out times of 1000 and 61000 ms print as 00:00:01 and 00:01:01; x2 in the model name
    // gives scaled: 2.
    QTest::newRow("video, x2 model")
        << 0 << 0 << "realesr-animevideov3-x2"
        << "TimeRange: 00:00:01<->00:01:01\nmedia: video\ntype: 0 [realesr-animevideov3-x2]\n"
           "scaled: 2\nout type: png\n";
    // A model name with no known scale gives no scaled line.
    QTest::newRow("unknown model") << 1 << 0 << "mine"
                                   << "media: image\ntype: 0 [mine]\nout type: png\n";
    // modelKind 2 drops the type line but keeps the scale.
    QTest::newRow("other model kind") << 1 << 2 << "realesrgan-x4plus"
                                      << "media: image\nscaled: 4\nout type: png\n";
}

void TestProbe::srShowInfo()
{
    QFETCH(int, mediaType);
    QFETCH(int, modelKind);
    QFETCH(QString, model);
    QFETCH(QString, text);

    SR_Task task;
    task.mediaType = mediaType;
    task.modelKind = modelKind;
    task.modelName = model;
    task.inTimeMs = 1000;
    task.outTimeMs = 61000;
    task.outSuffix = "png";
    QCOMPARE(AVS_Task_QTtool::getShowInfo(&task), text);
}

void TestProbe::reveal()
{
    QList<QPair<FileRevealer::Action, QStringList>> shown;
    // The handler receives every reveal request, so the calls are recorded here.
    FileRevealer::setHandler([&shown](FileRevealer::Action action, const QStringList &paths) {
        shown.append({action, paths});
    });
    QList<QString> paths{media("tone.wav"), media("clip.mp4")};
    AVS_Task_QTtool::showFileFromFinder(paths);
    QList<QString> none;
    // An empty list still makes a SelectItems call, with no paths.
    AVS_Task_QTtool::showFileFromFinder(none);
    FileRevealer::openFolder(m_dir.path());
    // An empty handler replaces the lambda, which refers to this function's local list.
    FileRevealer::setHandler({});

    // Exactly three calls, in the order they were made.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].first, FileRevealer::Action::SelectItems);
    QCOMPARE(shown[0].second, QStringList(paths));
    QCOMPARE(shown[1].first, FileRevealer::Action::SelectItems);
    QVERIFY(shown[1].second.isEmpty());
    QCOMPARE(shown[2].first, FileRevealer::Action::OpenFolder);
    QCOMPARE(shown[2].second, QStringList{m_dir.path()});
}

QTEST_MAIN(TestProbe)
#include "tst_probe.moc"
