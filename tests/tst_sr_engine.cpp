/*
 * Drives the SR_ESRGAN_ncnn_Strategy upscaling engine through Qt Test in two ways: by calling its
 * argument builders and lookup tables directly, and by running whole tasks on pictures and videos
 * that ffmpeg and TestFixtures make for each row. SrEngineFixture prepares models once in
 * initTestCase and per-case folders in init. Each end-to-end case builds an SR_Task with makeTask
 * and hands it to processTask or the fixture's run. It then checks the task's state, its output
 * text and files, what ffmpeg reports about the result, and that the engine removed its own
 * folders. Failure rows steer the upscaler program and the ffmpeg wrapper through environment
 * variables set before the engine starts them.
 */
#include "OperationCanceledException.h"
#include "PictureReader.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "SR_VideoOutput.h"
#include "SR_VideoSource.h"
#include "SrEngineFixture.h"
#include "TestFixtures.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

// The upscaling engine against the stand-in upscaler and the real ffmpeg.
class TestSrEngine : public QObject, private SrEngineFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in declaration order. initTestCase runs once, init runs
    // before every data row of every test, and each name_data slot fills the rows that its
    // namesake reads with QFETCH.
    void initTestCase();
    void init();
    void arguments_data();
    void arguments();
    void frameRateText_data();
    void frameRateText();
    void progress_data();
    void progress();
    void imageResult_data();
    void imageResult();
    void pictureFormats_data();
    void pictureFormats();
    void everyPictureKind_data();
    void everyPictureKind();
    void colourProfile_data();
    void colourProfile();
    void photos_data();
    void photos();
    void percentInName_data();
    void percentInName();
    void stop_data();
    void stop();
    void nothingToWorkOn_data();
    void nothingToWorkOn();
    void failedTask_data();
    void failedTask();
    void errorTextFollowsTheCatalogue();
    void verifyModel_data();
    void verifyModel();
    void videoRoundTrip_data();
    void videoRoundTrip();
    void largePhoto_data();
    void largePhoto();
    void orientation_data();
    void orientation();
    void variableFrameRate_data();
    void variableFrameRate();
    void pictureAndSoundInStep_data();
    void pictureAndSoundInStep();
    void soundForContainer_data();
    void soundForContainer();
    void everyVideoExtension_data();
    void everyVideoExtension();
    void frameRateForContainer_data();
    void frameRateForContainer();
    void pictureSizeForContainer_data();
    void pictureSizeForContainer();
    void blankResult_data();
    void blankResult();
    void allocationLimitUnderConcurrentReads();
    void soundTable_data();
    void soundTable();
};

void TestSrEngine::initTestCase()
{
    // Runs once, before any row, so whatever setUpModels prepares is shared by all tests.
    setUpModels();
}

void TestSrEngine::init()
{
    // Qt Test calls init before each data row, not once per function, so this per-case setup
    // repeats for every row.
    setUpCase();
}

// Each row fixes a model, a cut from inMs to outMs and a source frame rate, and lists the exact
// ffmpeg pieces expected. When inMs is 0 there is no seek. Instead, the source input gets an
// -itsoffset of whole frames, which the output's -ss takes off again. The rows' offsets are 30
// frames at 30000/1001 (30 × 1001 / 30000 = 1.001 s), 13 frames at 12.5 fps (1.04 s) and 25 frames
// at 25 fps (1 s).
void TestSrEngine::arguments_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("inMs");
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QStringList>("source");      // the source's range options
    QTest::addColumn<QString>("firstFrame");      // where the cut's rate starts
    QTest::addColumn<QStringList>("length");      // the cut's frame count
    QTest::addColumn<QStringList>("frames");      // the frames' input options
    QTest::addColumn<QStringList>("outputRange"); // the output's range options

    // 1.5 s to 4 s is 2.5 s, and at 30000/1001 that is 74.925 frames, expected as 75. The source
    // is already seeked, so the output gets only -t 2.500 and no -ss.
    QTest::newRow("x3 model, 1.5 to 4 s")
        << "realesr-animevideov3-x3" << qint64(1500) << qint64(4000) << "30000/1001"
        << "3" << QStringList{"-ss", "1.500", "-to", "4.000"} << "0"
        << QStringList{"-frames:v", "75"} << QStringList() << QStringList{"-t", "2.500"};
    // From the file's start: no seek, an input offset of 30 frames on both inputs, taken off
    // by the output.
    QTest::newRow("x4plus, from 0")
        << "realesrgan-x4plus" << qint64(0) << qint64(2500) << "30000/1001"
        << "4" << QStringList{"-itsoffset", "1.001", "-to", "3.501"} << "1.001"
        << QStringList{"-frames:v", "75"} << QStringList{"-itsoffset", "1.001"}
        << QStringList{"-ss", "1.001", "-t", "2.500"};
    // With the 1.04 s offset the source is read up to 1.04 + 2 = 3.04 s, and the cut asks for 2 s
    // × 12.5 = 25 frames.
    QTest::newRow("from 0 at 12.5 fps: 13 frames")
        << "realesrgan-x4plus" << qint64(0) << qint64(2000) << "12.5"
        << "4" << QStringList{"-itsoffset", "1.04", "-to", "3.04"} << "1.04"
        << QStringList{"-frames:v", "25"} << QStringList{"-itsoffset", "1.04"}
        << QStringList{"-ss", "1.04", "-t", "2.000"};
    // Even a 1 ms start counts as a seek, so there is no offset. The 0.998 s range at 25 fps is
    // 24.95 frames, expected as 25.
    QTest::newRow("x2 model") << "realesr-animevideov3-x2" << qint64(1) << qint64(999) << "25"
                              << "2" << QStringList{"-ss", "0.001", "-to", "0.999"} << "0"
                              << QStringList{"-frames:v", "25"} << QStringList()
                              << QStringList{"-t", "0.998"};
    // When inMs equals outMs, the expected pieces carry no frame count and no -t, only the offset.
    // A model name outside the known ones still gets scale 4.
    QTest::newRow("unknown model, empty range")
        << "my-own-model" << qint64(0) << qint64(0) << "25"
        << "4" << QStringList{"-itsoffset", "1", "-to", "1"} << "1" << QStringList()
        << QStringList{"-itsoffset", "1"} << QStringList{"-ss", "1"};
}

void TestSrEngine::arguments()
{
    QFETCH(QString, model);
    QFETCH(qint64, inMs);
    QFETCH(qint64, outMs);
    QFETCH(QString, rate);
    QFETCH(QString, scale);
    QFETCH(QStringList, source);
    QFETCH(QString, firstFrame);
    QFETCH(QStringList, length);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, outputRange);

    // The video call expects numbered JPEG frames ("-f jpg") and a scale taken from the model name
    // (3, 4 or 2 across the rows), with m_models as the model folder.
    SR_Task video = makeTask(TaskMediaType::Video, "/media/clip.mov", "mp4");
    video.modelName = model;
    video.inTimeMs = inMs;
    video.outTimeMs = outMs;
    QCOMPARE(SR_ESRGAN_ncnn_Strategy::upscalerArguments(video, "/in", "/out"),
             QStringList({"-i", "/in", "-o", "/out", "-m", m_models, "-n", model, "-s", scale, "-f",
                          "jpg"}));
    SR_Task image = video;
    image.mediaType = TaskMediaType::Image;
    // An image run keeps the first eight items (input, output, model folder and model name)
    // unchanged, and only the format switches to png.
    QCOMPARE(SR_ESRGAN_ncnn_Strategy::upscalerArguments(image, "/in", "/out").mid(8),
             QStringList({"-s", scale, "-f", "png"}));

    // An untagged SD source with AAC sound.
    SR_VideoSource described;
    // A source with no colour tags at 640x360. The expected filters therefore read it as bt601
    // limited range on the cut and write smpte170m limited range on reassembly.
    described.frameRate = rate;
    described.size = QSize(640, 360);
    described.audioCodec = "aac";
    // The cut puts the source's range options before its -i and decodes at the highest JPEG
    // quality (qscale, qmin and qmax all 1). The fps filter starts at firstFrame, and frames are
    // written under eight-digit numbers.
    QCOMPARE(SR_ESRGAN_ncnn_Strategy::cutArguments(video, "/in", described),
             source +
                 QStringList({"-i", "/media/clip.mov", "-qscale:v", "1", "-qmin", "1", "-qmax", "1",
                              "-vf",
                              "fps=" + rate + ":start_time=" + firstFrame +
                                  ",scale=in_color_matrix=bt601:in_range=tv,format=rgb24",
                              "-fps_mode", "passthrough"}) +
                 length + QStringList{"/in/frame%08d.jpg"});
    // Input 0 is the upscaled frames at the source rate. Input 1 is the source again, with the
    // same range options, mapped only for its first audio stream; the "?" makes that stream
    // optional, and it is copied. The picture is padded to even sides before yuv420p.
    QCOMPARE(
        SR_ESRGAN_ncnn_Strategy::reassemblyArguments(video, "/out", described, "/result/name.mp4"),
        frames + QStringList({"-framerate", rate, "-i", "/out/frame%08d.jpg"}) + source +
            QStringList({"-i",
                         "/media/clip.mov",
                         "-map",
                         "0:v:0",
                         "-map",
                         "1:a:0?",
                         "-c:a",
                         "copy",
                         "-copypriorss",
                         "0",
                         "-c:v",
                         "libx264",
                         "-vf",
                         "pad=ceil(iw/2)*2:ceil(ih/2)*2,setsar=1/1,zscale=matrixin=470bg:"
                         "rangein=full:matrix=470bg:range=limited,format=yuv420p",
                         "-pix_fmt",
                         "yuv420p",
                         "-colorspace",
                         "smpte170m",
                         "-color_range",
                         "tv"}) +
            outputRange + QStringList{"/result/name.mp4"});
}

void TestSrEngine::frameRateText_data()
{
    // printed is the rate as a probe prints it, exact is the rational text the engine should use,
    // and value is that text as a double. "N/A" maps to an empty string, and an empty string maps
    // to 0.0.
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "30"
                           << "30" << 30.0;
    QTest::newRow("ntsc") << "29.97"
                          << "30000/1001" << 30000.0 / 1001.0;
    QTest::newRow("film ntsc") << "23.98"
                               << "24000/1001" << 24000.0 / 1001.0;
    QTest::newRow("double ntsc") << "59.94"
                                 << "60000/1001" << 60000.0 / 1001.0;
    QTest::newRow("fraction") << "12.5"
                              << "12.5" << 12.5;
    QTest::newRow("not a number") << "N/A"
                                  << "" << 0.0;
}

void TestSrEngine::frameRateText()
{
    QFETCH(QString, printed);
    QFETCH(QString, exact);
    QFETCH(double, value);
    // The exact text is checked first, then converted back to a number and compared with the exact
    // division, so both directions are checked.
    QCOMPARE(SR_VideoSource::exactFrameRate(printed), exact);
    QCOMPARE(SR_VideoOutput::frameRateValue(exact), value);
}

void TestSrEngine::progress_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<float>("loadProgress");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("fileIndex");
    QTest::addColumn<float>("srProgress");
    QTest::addColumn<double>("taskProgress");

    const QStringList firstFile{"0.00%\n", "50.00%\n", "100.00%\n"};
    QTest::newRow("second of four starts")
        << 4 << 1.0f << firstFile + QStringList{"0.00%\n"} << 2 << 0.25f << 0.1 + 0.8 * 0.25;
    QTest::newRow("second of four half done")
        << 4 << 1.0f << firstFile + QStringList{"0.00%\n", "50.00%\n"} << 2 << 0.375f << 0.4;
    // The chunk holds "100.00%" and then "0.00%". Only the first report counts, so fileIndex stays
    // 1 and srProgress is (0 + 1) / 4 = 0.25.
    QTest::newRow("two reports in one chunk: the first counts")
        << 4 << 1.0f << QStringList{"0.00%\n", "100.00%\n0.00%\n"} << 1 << 0.25f
        << 0.1 + 0.8 * 0.25;
    QTest::newRow("chunk without a report")
        << 4 << 0.0f << QStringList{"queueC=0[1]\n"} << 0 << 0.0f << 0.0;
    QTest::newRow("image tops out at 0.8") << 1 << 0.0f << firstFile << 1 << 1.0f << 0.8;
    // With fileCount 0 the expected srProgress is 0 even though fileIndex reaches 1, so no
    // division by zero shows up in the result.
    QTest::newRow("no files stays finite") << 0 << 1.0f << firstFile << 1 << 0.0f << 0.1;
    // A percentage that arrives before any "0.00%" leaves fileIndex at 0 and all progress at 0.
    QTest::newRow("report before any zero is clamped")
        << 2 << 0.0f << QStringList{"50.00%\n"} << 0 << 0.0f << 0.0;
}

void TestSrEngine::progress()
{
    QFETCH(int, fileCount);
    QFETCH(float, loadProgress);
    QFETCH(QStringList, chunks);
    QFETCH(int, fileIndex);
    QFETCH(float, srProgress);
    QFETCH(double, taskProgress);

    // Only the members that feedUpscalerOutput reads are set: the task that receives progress,
    // fileCount and loadProgress. No process is started.
    SR_ESRGAN_ncnn_Strategy engine;
    SR_Task task;
    engine.task = &task;
    engine.fileCount = fileCount;
    engine.loadProgress = loadProgress;
    for (const QString &chunk : chunks)
        engine.feedUpscalerOutput(chunk.toLocal8Bit());
    QCOMPARE(engine.fileIndex, fileIndex);
    QCOMPARE(engine.srProgress, srProgress);
    // The comparison uses a 1e-6 tolerance because the expected values are double sums such as 0.1
    // + 0.8 × 0.25.
    QVERIFY(qAbs(task.getProgress() - taskProgress) < 1e-6);
}

void TestSrEngine::imageResult_data()
{
    // inputName is the name given to what is really a JPEG file, suffix is the output format, and
    // taken lists names already present in the output folder. resultName is where the result must
    // land, and format is what QImageReader detects from the result's content.
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("png is moved") << "a.b.jpg"
                                  << "png" << QStringList() << "name.png" << QByteArray("png");
    // A jpg output must read back as "jpeg", which is how QImageReader names that format.
    QTest::newRow("jpg is re-encoded")
        << "a.b.jpg"
        << "jpg" << QStringList() << "name.jpg" << QByteArray("jpeg");
    // name.png and name_1.png already exist, so the result must go to name_2.png and both old
    // files must keep their contents.
    QTest::newRow("taken names") << "photo.png"
                                 << "png" << QStringList{"name.png", "name_1.png"} << "name_2.png"
                                 << QByteArray("png");
    QTest::newRow("name without a dot")
        << "picture"
        << "png" << QStringList() << "name.png" << QByteArray("png");
}

void TestSrEngine::imageResult()
{
    QFETCH(QString, inputName);
    QFETCH(QString, suffix);
    QFETCH(QStringList, taken);
    QFETCH(QString, resultName);
    QFETCH(QByteArray, format);

    // The input's content is JPEG whatever its name says.
    const QString jpeg = TestFixtures::makeImage(m_work, "source.jpg", 20, 10);
    QVERIFY(!jpeg.isEmpty());
    const QString input = QDir(m_work).filePath(inputName);
    // makeImage wrote source.jpg, so renaming is needed only when the row asks for another name.
    if (input != jpeg)
        QVERIFY(QFile::rename(jpeg, input));
    // Each taken file holds "kept", so the readback afterwards shows the engine neither overwrote
    // nor removed it.
    for (const QString &name : taken) {
        QFile file(QDir(m_out).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    SR_ESRGAN_ncnn_Strategy engine;
    // The stop flag is given but never raised; the engine gets a flag it can poll without being
    // cancelled.
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    SR_Task task = makeTask(TaskMediaType::Image, input, suffix);
    // processTask blocks this thread until the task is finished or has failed.
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath(resultName);
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    QImageReader reader(result);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    // Four times the 20x10 input.
    QCOMPARE(reader.size(), QSize(80, 40));
    // Only the upscaling share counts for a picture. On a busy machine the upscaler's reports
    // can reach the engine in one piece, whose first report ("0.00%") is the one that counts.
    QVERIFY2(task.getProgress() >= 0.0 && task.getProgress() <= 0.8,
             qPrintable(QString::number(task.getProgress())));
    // The upscaler read a PNG copy under a name of its own.
    QVERIFY2(log().contains("input picture.png png"), qPrintable(log().join('|')));
    for (const QString &name : taken) {
        QFile file(QDir(m_out).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
    // Exactly the taken files plus one result, so the engine leaves no temporary file behind in
    // the output folder.
    QCOMPARE(outputs().size(), taken.size() + 1);
    QVERIFY(engineFoldersGone());
}

// Whatever the picture's format or name, the upscaler gets a copy it reads; a picture of several
// frames or pages gives its first one. The stand-in skips the names and contents the real
// upscaler skips.
void TestSrEngine::pictureFormats_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("multi-page TIFF") << "pages.tiff";
    QTest::newRow("animated GIF") << "anim.gif";
    QTest::newRow("PNG named only .png") << ".png";
    QTest::newRow("BMP") << "photo.bmp";
    QTest::newRow("WebP") << "photo.webp";
}

void TestSrEngine::pictureFormats()
{
    QFETCH(QString, fileName);

    // Red first, then blue: the result must be red.
    const QSize size(20, 10);
    // TIFF rows get one page per colour from makeTiff. Other rows use ffmpeg to concatenate 0.4 s
    // of red and 0.4 s of blue at 5 fps, which is two frames of each. A GIF keeps 4 frames (red,
    // red, blue, blue) so it is animated, and the other formats keep only the first frame.
    const QString input = QDir(m_work).filePath(fileName);
    if (fileName.endsWith(".tiff")) {
        QVERIFY(!TestFixtures::makeTiff(m_work, fileName, size, {qRgb(255, 0, 0), qRgb(0, 0, 255)})
                     .isEmpty());
    } else {
        const QString colour = QString("color=c=%1:s=20x10:r=5:d=0.4");
        // ffmpeg writes under an ordinary name, made.<suffix>, which it can read the format from.
        // The file is then renamed to the row's name, such as ".png".
        const QString made = QDir(m_work).filePath("made." + QFileInfo(fileName).suffix());
        QVERIFY(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", colour.arg("red"), "-f", "lavfi",
                                         "-i", colour.arg("blue"), "-filter_complex",
                                         "[0:v][1:v]concat=n=2:v=1", "-frames:v",
                                         fileName.endsWith(".gif") ? "4" : "1", made}));
        QVERIFY(QFile::rename(made, input));
    }
    QImageReader frames(input);
    // This guards the row itself. A GIF that came out with a single frame would make the
    // first-frame check prove nothing.
    QVERIFY2(frames.imageCount() != 1 || !fileName.endsWith(".gif"), "the GIF is not animated");

    SR_Task task = makeTask(TaskMediaType::Image, input, "png");
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name.png");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    const QImage enlarged(result);
    QCOMPARE(enlarged.size(), size * 4);
    // (40, 20) is the centre of the 80x40 result. Strong red there means the first frame or page
    // was used, not the blue one.
    const QColor centre = enlarged.pixelColor(40, 20);
    QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60,
             qPrintable(centre.name()));
    QVERIFY(engineFoldersGone());
}

// Every picture the probe takes as one comes out as one, 4x and upright, also those the image
// loader does not read (an RLE or bottom-left TGA, PCX), which ffmpeg decodes.
void TestSrEngine::everyPictureKind_data()
{
    QTest::addColumn<QString>("kind");
    // One row per kind that TestFixtures::pictureKinds lists. A kind whose maker returns an empty
    // path is skipped at run time.
    for (const QString &kind : TestFixtures::pictureKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestSrEngine::everyPictureKind()
{
    QFETCH(QString, kind);
    const QString input = TestFixtures::makePicture(m_work, kind);
    if (input.isEmpty())
        QSKIP("no maker for this format here");

    SR_Task task = makeTask(TaskMediaType::Image, input, "png");
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QImage enlarged(QDir(m_out).filePath("name.png"));
    QCOMPARE(enlarged.size(), QSize(128, 128));
    // The dark half on top.
    QVERIFY2(qGray(enlarged.pixel(64, 16)) + 100 < qGray(enlarged.pixel(64, 112)),
             qPrintable(QString::number(enlarged.pixel(64, 16), 16)));
    QVERIFY(engineFoldersGone());
}

// The upscaler drops a picture's colour profile (the stand-in does too): the result must still
// show the source's colours.
void TestSrEngine::colourProfile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QColorSpace>("space");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("tolerance");

    // Tolerances are largest where the source or the output is JPEG, which is lossy. The other
    // rows allow a difference of 1.
    const QColorSpace p3(QColorSpace::DisplayP3);
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    QTest::newRow("Display P3 PNG to png") << "p3.png" << p3 << "png" << 1;
    QTest::newRow("Display P3 PNG to jpg") << "p3.png" << p3 << "jpg" << 6;
    QTest::newRow("Adobe RGB JPEG to png") << "adobe.jpg" << adobe << "png" << 6;
    QTest::newRow("Adobe RGB JPEG to jpg") << "adobe.jpg" << adobe << "jpg" << 8;
    // A format without profiles gets the values converted to sRGB.
    QTest::newRow("Display P3 PNG to bmp") << "p3.png" << p3 << "bmp" << 1;
    QTest::newRow("sRGB PNG") << "srgb.png" << QColorSpace(QColorSpace::SRgb) << "png" << 1;
    QTest::newRow("PNG without a profile") << "plain.png" << QColorSpace() << "png" << 1;
    // A gamma other than sRGB's, as a gAMA chunk alone gives.
    QTest::newRow("gamma 1.8 PNG")
        << "gamma.png" << QColorSpace(QColorSpace::Primaries::SRgb, 1.8f) << "png" << 1;
}

void TestSrEngine::colourProfile()
{
    QFETCH(QString, fileName);
    QFETCH(QColorSpace, space);
    QFETCH(QString, suffix);
    QFETCH(int, tolerance);

    const QString input = TestFixtures::makeTaggedPicture(m_work, fileName, space,
                                                          qRgb(50, 150, 80), qRgb(200, 40, 40));
    QVERIFY(!input.isEmpty());
    // shownPicture gives the colours as displayed once the profile is applied. These displayed
    // colours, not the stored values, are the reference, so a profile dropped without converting
    // the pixels shows up as a difference.
    const QImage source = TestFixtures::shownPicture(input);

    SR_Task task = makeTask(TaskMediaType::Image, input, suffix);
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name." + suffix);
    const QImage shown = TestFixtures::shownPicture(result);
    QCOMPARE(shown.size(), QSize(64, 64));
    // Two sample points. Each is compared with the same spot in the result, scaled by 4.
    for (const QPoint &at : {QPoint(4, 8), QPoint(12, 8)}) {
        const QRgb want = source.pixel(at);
        const QRgb got = shown.pixel(at * 4);
        // The largest single-channel difference. For example, got (52, 148, 80) against want (50,
        // 150, 80) gives 2.
        const int off = std::max({qAbs(qRed(got) - qRed(want)), qAbs(qGreen(got) - qGreen(want)),
                                  qAbs(qBlue(got) - qBlue(want))});
        QVERIFY2(
            off <= tolerance,
            qPrintable(
                QString("shown %1, source shown %2").arg(QColor(got).name(), QColor(want).name())));
    }
}

// Photos as phones, cameras and print shops store them: turned by EXIF, in a wide-gamut or a
// CMYK profile. The result must show what the photo shows, upright and in its colours.
void TestSrEngine::photos_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("fileName");

    // 2 colour kinds × 8 EXIF orientations give 16 rows, and six more rows cover a wide-gamut
    // profile and CMYK in JPEG and TIFF.
    for (const char *colour : {"untagged", "adobe rgb"}) {
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%s, orientation %d", colour, orientation)
                << colour << orientation << "photo.jpg";
    }
    QTest::newRow("display p3, orientation 6") << "display p3" << 6 << "photo.jpg";
    QTest::newRow("cmyk") << "cmyk" << 1 << "photo.jpg";
    QTest::newRow("cmyk swop") << "cmyk swop" << 1 << "photo.jpg";
    QTest::newRow("cmyk swop, orientation 8") << "cmyk swop" << 8 << "photo.jpg";
    QTest::newRow("cmyk tiff") << "cmyk" << 1 << "photo.tif";
    QTest::newRow("cmyk swop tiff") << "cmyk swop" << 1 << "photo.tif";
}

void TestSrEngine::photos()
{
    QFETCH(QString, colour);
    QFETCH(int, orientation);
    QFETCH(QString, fileName);

    const QString input = TestFixtures::makePhoto(m_work, fileName, colour, orientation);
    QVERIFY(!input.isEmpty());
    // viewerPicture applies orientation and profile as a viewer would. Its size is the upright
    // size, so a turned photo has width and height swapped.
    const QImage source = TestFixtures::viewerPicture(input);
    QVERIFY(!source.isNull());

    SR_Task task = makeTask(TaskMediaType::Image, input, "png");
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QImage shown = TestFixtures::viewerPicture(QDir(m_out).filePath("name.png"));
    QCOMPARE(shown.size(), source.size() * 4);
    // The middle of each quarter: the patch lies in the one the orientation turns it to.
    const int w = source.width();
    const int h = source.height();
    // The centres of the four quarters. For a 40x30 source these are (10, 7), (30, 7), (10, 22)
    // and (30, 22), with integer division.
    for (const QPoint &at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                             QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
        const QRgb want = source.pixel(at);
        const QRgb got = shown.pixel(at * 4);
        QVERIFY2(TestFixtures::largestDifference({got}, {want}) <= 6,
                 qPrintable(QString("at %1,%2 shown %3, photo shows %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(QColor(got).name(), QColor(want).name())));
    }
}

// A "%" in a name is no pattern: the file itself is upscaled, not one the pattern names.
void TestSrEngine::percentInName_data()
{
    QTest::addColumn<int>("index");
    const QList<TestFixtures::PercentName> names = TestFixtures::percentNames();
    // A row stores only its index into percentNames(); the test looks the entry up again.
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names[i].row)) << i;
}

void TestSrEngine::percentInName()
{
    QFETCH(int, index);
    const TestFixtures::PercentName name = TestFixtures::percentNames().at(index);
    const QString input = TestFixtures::makePercentNamed(m_work, name);
    QVERIFY(!input.isEmpty());
    // A positive duration marks a video name. The seconds become both outTimeMs and durationMs, so
    // the whole clip is cut.
    const bool video = name.seconds > 0;
    SR_Task task =
        makeTask(video ? TaskMediaType::Video : TaskMediaType::Image, input, video ? "mp4" : "png");
    task.outTimeMs = task.durationMs = qint64(name.seconds * 1000);

    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QImage result = TestFixtures::firstPicture(
        QDir(m_out).filePath("name." + QString::fromStdString(task.outSuffix)));
    QVERIFY(!result.isNull());
    const QRgb got = result.pixel(result.width() / 2, result.height() / 2);
    // Red above blue by more than 100 at the centre is the colour this test takes as the right
    // file's content.
    QVERIFY2(qRed(got) > qBlue(got) + 100, qPrintable(QColor(got).name()));
}

void TestSrEngine::stop_data()
{
    QTest::addColumn<QByteArray>("knob");
    QTest::addColumn<QByteArray>("value");

    // The first row slows the upscaler's reports by 400 ms. The second makes it hang without
    // printing anything.
    QTest::newRow("while reporting")
        << QByteArray("MIRAVO_FAKE_UPSCALER_DELAY_MS") << QByteArray("400");
    QTest::newRow("while silent and hanging")
        << QByteArray("MIRAVO_FAKE_UPSCALER_HANG") << QByteArray("1");
}

void TestSrEngine::stop()
{
    QFETCH(QByteArray, knob);
    QFETCH(QByteArray, value);
    qputenv(knob.constData(), value);
    // The silent knob is "1" only for the hanging row. For the other row it is written empty and
    // then removed, so the upscaler does not see it at all.
    qputenv("MIRAVO_FAKE_UPSCALER_SILENT", value == "1" ? "1" : "");
    if (value != "1")
        qunsetenv("MIRAVO_FAKE_UPSCALER_SILENT");

    const QString input = TestFixtures::makeImage(m_work, "in.png", 16, 16);
    QVERIFY(!input.isEmpty());
    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    SR_Task task = makeTask(TaskMediaType::Image, input, "png");

    // The engine blocks this thread; the stop comes from another one, as from the page, once
    // the upscaler runs, however long a loaded machine takes to start it.
    std::atomic<bool> ended{false};
    // The thread waits until upscalerPid reports a started upscaler, or until the engine has
    // ended. It then allows 500 ms more before raising the flag, so the stop arrives while the
    // upscaler runs rather than before it starts.
    std::thread stopper([this, &stop, &ended] {
        while (upscalerPid() < 0 && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop = true;
    });
    bool canceled = false;
    // A stop surfaces as an OperationCanceledException thrown out of processTask, not as a normal
    // return.
    try {
        engine.processTask(task);
    } catch (const OperationCanceledException &) {
        canceled = true;
    }
    // ended is set after processTask returns, so the wait loop cannot spin forever if no upscaler
    // ever started.
    ended = true;
    stopper.join();

    QVERIFY(canceled);
    QCOMPARE(task.getState(), int(TaskState::Cancel));
    QVERIFY(task.getOutFiles().empty());
    QVERIFY(outputs().isEmpty());
    QVERIFY(engineFoldersGone());
    const qint64 pid = upscalerPid();
    QVERIFY(pid > 0);
    // kill with signal 0 sends nothing and only checks that the process exists. A result of -1
    // with ESRCH means the upscaler process is gone after the stop.
    QVERIFY(::kill(pid_t(pid), 0) == -1 && errno == ESRCH);
}

void TestSrEngine::nothingToWorkOn_data()
{
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("text");

    // The text column is matched verbatim against the task's output info. The missing rows point
    // at a path that is never created, and the other two rows use an existing WAV file.
    QTest::newRow("missing image") << int(TaskMediaType::Image) << false << "输入文件不存在";
    QTest::newRow("missing video") << int(TaskMediaType::Video) << false << "输入文件不存在";
    QTest::newRow("audio file") << int(TaskMediaType::Audio) << true << "不支持的媒体类型";
    QTest::newRow("video with an empty range")
        << int(TaskMediaType::Video) << true << "错误!开始时间必须早于结束时间";
}

void TestSrEngine::nothingToWorkOn()
{
    QFETCH(int, mediaType);
    QFETCH(bool, exists);
    QFETCH(QString, text);

    QString input = QDir(m_work).filePath("missing.png");
    if (exists)
        input = TestFixtures::makeWav(m_work, "tone.wav", 0.2);
    SR_ESRGAN_ncnn_Strategy engine;
    // Neither stopFlag nor exePath is set. These rows must be rejected before the engine reaches
    // anything that uses them.
    SR_Task task = makeTask(mediaType, input, "png");
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(task.getOutInfo()), text);
    // The rejection happens before the upscaler would start, so no run is recorded and no output
    // is written.
    QVERIFY(!upscalerRan());
    QVERIFY(outputs().isEmpty());
    QVERIFY(engineFoldersGone());
}

// Every failure keeps the headline and tells its own cause after it.
void TestSrEngine::failedTask_data()
{
    // content selects a PNG, a 0.5 s video, or a text file named .mp4. failAfter, when not empty,
    // is passed to the upscaler through MIRAVO_FAKE_UPSCALER_FAIL_AFTER. ran tells whether the
    // upscaler must have started, and cause is the text expected after the common headline.
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("failAfter");
    QTest::addColumn<bool>("reassemblyFails");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("cause");

    const QString fake = TestFixtures::fakeUpscalerPath();
    const QString x4 = "realesrgan-x4plus";
    const int image = TaskMediaType::Image;
    const int video = TaskMediaType::Video;
    QTest::newRow("missing upscaler")
        << image << "image"
        << "/nonexistent/realesrgan-ncnn-vulkan" << x4 << QByteArray() << false << false
        << "找不到放大程序: /nonexistent/realesrgan-ncnn-vulkan";
    QTest::newRow("model not in the folder")
        << image << "image" << fake << "absent-model" << QByteArray() << false << false
        << QString("模型文件缺失: %1/absent-model.param, %1/absent-model.bin").arg(m_models);
    QTest::newRow("no model chosen")
        << image << "image" << fake << "" << QByteArray() << false << false << "没有选择模型";
    // The upscaler's exit code 3 and its own message both appear in the cause, and the "after 2
    // files" row shows the count comes from the program's message.
    QTest::newRow("upscaler fails") << image << "image" << fake << x4 << QByteArray("0") << false
                                    << true << "放大程序出错退出,代码 3 (failing after 0 files)";
    QTest::newRow("upscaler fails after 2 frames")
        << video << "video" << fake << x4 << QByteArray("2") << false << true
        << "放大程序出错退出,代码 3 (failing after 2 files)";
    // m_crashingUpscaler and m_silentUpscaler are programs from the fixture that replace the usual
    // one for these two rows.
    QTest::newRow("upscaler crashes") << image << "image" << m_crashingUpscaler << x4
                                      << QByteArray() << false << false << "放大程序异常结束";
    QTest::newRow("upscaler writes nothing")
        << image << "image" << m_silentUpscaler << x4 << QByteArray() << false << false
        << "放大程序只输出了 0 个文件,应为 1 个";
    QTest::newRow("picture does not decode")
        << image << "text" << fake << x4 << QByteArray() << false << false << "不支持图片格式";
    QTest::newRow("video does not load") << video << "text" << fake << x4 << QByteArray() << false
                                         << false << "无法从视频中切出画面";
    QTest::newRow("reassembly fails") << video << "video" << fake << x4 << QByteArray() << true
                                      << true << "无法把放大的画面合成视频";
}

void TestSrEngine::failedTask()
{
    QFETCH(int, mediaType);
    QFETCH(QString, content);
    QFETCH(QString, exe);
    QFETCH(QString, model);
    QFETCH(QByteArray, failAfter);
    QFETCH(bool, reassemblyFails);
    QFETCH(bool, ran);
    QFETCH(QString, cause);

    QString input;
    if (content == "image") {
        input = TestFixtures::makeImage(m_work, "in.png", 16, 16);
    } else if (content == "video") {
        input = TestFixtures::makeVideo(m_work, "in.mp4", 0.5);
    } else {
        input = QDir(m_work).filePath("broken.mp4");
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture, not a video");
    }
    QVERIFY(!input.isEmpty());
    if (!failAfter.isEmpty())
        qputenv("MIRAVO_FAKE_UPSCALER_FAIL_AFTER", failAfter);
    // MIRAVO_FFMPEG points the engine at the wrapper script. The HOSTILE_* variables give the
    // wrapper the real ffmpeg, the output folder path with a trailing slash, and the action to
    // take.
    if (reassemblyFails) {
        // Only the call that writes into the output folder fails.
        qputenv("MIRAVO_FFMPEG",
                (QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/hostile_folder/hostile-folder.sh")
                    .toLocal8Bit());
        qputenv("HOSTILE_REAL", TestFixtures::ffmpegPath().toLocal8Bit());
        qputenv("HOSTILE_MATCH", (m_out + "/").toLocal8Bit());
        qputenv("HOSTILE_DO", "fail");
    }

    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    engine.exePath = exe;
    SR_Task task = makeTask(mediaType, input, mediaType == TaskMediaType::Image ? "png" : "mp4");
    // A 0.5 s range, the length of the video that makeVideo makes here.
    task.outTimeMs = 500;
    task.modelName = model;
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Error));
    // Every failure has the same headline, followed by a comma, a space and the row's cause.
    QCOMPARE(QString::fromStdString(task.getOutInfo()), "错误!最后处理失败, " + cause);
    QVERIFY(task.getOutFiles().empty());
    QCOMPARE(upscalerRan(), ran);
    QVERIFY(outputs().isEmpty());
    QVERIFY(engineFoldersGone());
}

void TestSrEngine::errorTextFollowsTheCatalogue()
{
    QTranslator english;
    // The translator is installed only around processTask. The expected English text shows that
    // both the headline and the cause are translated when the task fails.
    QVERIFY(english.load(":/i18n/translations/MIRAVO_es_US.qm"));
    QCoreApplication::installTranslator(&english);
    SR_ESRGAN_ncnn_Strategy engine;
    engine.exePath = "/nonexistent/realesrgan-ncnn-vulkan";
    SR_Task task =
        makeTask(TaskMediaType::Image, TestFixtures::makeImage(m_work, "in.png", 8, 8), "png");
    engine.processTask(task);
    // Removed straight after the run, so the later tests that compare untranslated texts are not
    // affected.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(QString::fromStdString(task.getOutInfo()),
             QString("Error! Last processing failed, the upscaler was not found: "
                     "/nonexistent/realesrgan-ncnn-vulkan"));
}

// The model test says why a model cannot be used.
void TestSrEngine::verifyModel_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QByteArray>("knob");
    // The broken column switches the model folder to m_brokenModels. knob names an environment
    // variable set to "0" before the check.
    QTest::addColumn<QString>("why"); // empty: the model is usable

    const QString fake = TestFixtures::fakeUpscalerPath();
    const QString x4 = "realesrgan-x4plus";
    QTest::newRow("model present") << fake << x4 << false << QByteArray() << "";
    QTest::newRow("model absent")
        << fake << "absent-model" << false << QByteArray()
        << QString("模型文件缺失: %1/absent-model.param, %1/absent-model.bin").arg(m_models);
    QTest::newRow("no model chosen") << fake << "" << false << QByteArray() << "没有选择模型";
    QTest::newRow("missing upscaler")
        << "/nonexistent/realesrgan-ncnn-vulkan" << x4 << false << QByteArray()
        << "找不到放大程序: /nonexistent/realesrgan-ncnn-vulkan";
    QTest::newRow("upscaler fails")
        << fake << x4 << false << QByteArray("MIRAVO_FAKE_UPSCALER_FAIL_AFTER")
        << "放大程序出错退出,代码 3 (failing after 0 files)";
    // With the hang knob, the timeout is cut to 300 ms below, and the expected message states that
    // limit in seconds.
    QTest::newRow("upscaler hangs")
        << fake << x4 << false << QByteArray("MIRAVO_FAKE_UPSCALER_HANG")
        << "放大程序在 0.3 秒内没有完成";
    QTest::newRow("garbage model gives a black picture")
        << fake << x4 << true << QByteArray() << "放大结果是一片纯色,模型可能已损坏";
}

void TestSrEngine::verifyModel()
{
    QFETCH(QString, exe);
    QFETCH(QString, model);
    QFETCH(bool, broken);
    QFETCH(QByteArray, knob);
    QFETCH(QString, why);

    if (!knob.isEmpty())
        qputenv(knob.constData(), "0");
    SR_ESRGAN_ncnn_Strategy engine;
    engine.exePath = exe;
    if (knob == "MIRAVO_FAKE_UPSCALER_HANG")
        engine.verifyTimeoutMs = 300;
    // told starts as "not set", so comparing it with an empty why shows that verifyModel writes an
    // empty string on success rather than leaving the text untouched.
    QString told = "not set";
    // verifyModel must return true exactly when no reason is expected.
    QCOMPARE(engine.verifyModel(broken ? m_brokenModels : m_models, model, &told), why.isEmpty());
    QCOMPARE(told, why);
    QVERIFY(engineFoldersGone());
}

void TestSrEngine::videoRoundTrip_data()
{
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("inMs");
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<QString>("resultSize");

    QTest::newRow("30 fps with sound, 1.5 to 3 s")
        << true << "64x36"
        << "realesrgan-x4plus" << qint64(1500) << qint64(3000) << "256x144";
    QTest::newRow("silent source") << false << "64x36"
                                   << "realesrgan-x4plus" << qint64(0) << qint64(1000) << "256x144";
    // 21x15 × 3 = 63x45, padded up to the even size 64x46 by the reassembly's pad filter.
    QTest::newRow("odd size at x3 is padded")
        << false << "21x15"
        << "realesr-animevideov3-x3" << qint64(0) << qint64(500) << "64x46";
}

void TestSrEngine::videoRoundTrip()
{
    QFETCH(bool, withAudio);
    QFETCH(QString, size);
    QFETCH(QString, model);
    QFETCH(qint64, inMs);
    QFETCH(qint64, outMs);
    QFETCH(QString, resultSize);

    const QString input = QDir(m_work).filePath("source.mp4");
    // A 4 s test pattern at 30 fps in the row's size, plus a 4 s AAC tone when the row has sound.
    QStringList args{"-f", "lavfi", "-i", QString("testsrc=size=%1:rate=30:duration=4").arg(size)};
    if (withAudio)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:sample_rate=44100:duration=4"
             << "-c:a"
             << "aac";
    // yuv444p takes odd sizes.
    args << "-c:v"
         << "libx264"
         << "-pix_fmt"
         << "yuv444p" << input;
    QVERIFY(TestFixtures::runFfmpeg(args));

    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.modelName = model;
    task.inTimeMs = inMs;
    task.outTimeMs = outMs;
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name.mp4");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    QVERIFY(engineFoldersGone());

    const QString description = TestFixtures::describeMedia(result);
    // Picks the first "Video:" stream line from ffmpeg's description, where the size and rate are
    // printed.
    const QRegularExpression videoLine("Stream #[^\\n]*Video:[^\\n]*");
    const QString video = videoLine.match(description).captured(0);
    QVERIFY2(video.contains(" " + resultSize), qPrintable(video));
    QVERIFY2(video.contains(" 30 fps"), qPrintable(video));
    QCOMPARE(description.contains("Audio:"), withAudio);
    const int frames = TestFixtures::describedFrameCount(description);
    QVERIFY(frames > 0);
    // Frames at 30 fps against the range, allowing one frame either way. For example, 1.5 s to 3 s
    // expects 1.5 s, which is 45 frames.
    const double seconds = frames / 30.0;
    const double expected = double(outMs - inMs) / 1000.0;
    QVERIFY2(qAbs(seconds - expected) <= 1.0 / 30.0 + 1e-9, qPrintable(description));
}

namespace {
// Returns the first stream line of the given kind, such as "Audio" or "Video", whose stream number
// after "#0:" is a single digit, or an empty string if there is none.
QString streamLine(const QString &description, const QString &kind)
{
    return QRegularExpression("Stream #0:\\d[^\\n]*" + kind + ": [^\\n]*")
        .match(description)
        .captured(0);
}
} // namespace

void TestSrEngine::largePhoto_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("format");

    // 8000x6000 is over the 128 MB Qt's reader takes by default.
    QTest::newRow("3 MP to jpg") << "jpg" << QByteArray("jpeg");
    QTest::newRow("3 MP to png") << "png" << QByteArray("png");
}

void TestSrEngine::largePhoto()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, format);

    // 2000x1500 is the 3 MP input; the x4 model makes it 8000x6000.
    const QString input = TestFixtures::makeImage(m_work, "photo.jpg", 2000, 1500);
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Image, input, suffix);
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name." + suffix);
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    QImageReader reader(result);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(8000, 6000));
    QVERIFY(engineFoldersGone());
}

void TestSrEngine::orientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("resultSize");

    QTest::newRow("upright") << 1 << QSize(256, 144);
    QTest::newRow("rotate 90") << 6 << QSize(144, 256);
    QTest::newRow("rotate 270") << 8 << QSize(144, 256);
}

void TestSrEngine::orientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, resultSize);

    const QString input = TestFixtures::makeImage(m_work, "portrait.jpg", 64, 36);
    QVERIFY(!input.isEmpty());
    // tagOrientation writes the EXIF orientation. Values 6 and 8 are quarter turns, so the 64x36
    // input should give 144x256, and 1 leaves it 256x144.
    QVERIFY(TestFixtures::tagOrientation(input, orientation));
    SR_Task task = makeTask(TaskMediaType::Image, input, "jpg");
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    QImageReader reader(QDir(m_out).filePath("name.jpg"));
    // Auto-transform is off, so the reader reports the stored pixel size. The turned size together
    // with TransformationNone shows the engine rotated the pixels and left no orientation tag to
    // be applied a second time.
    reader.setAutoTransform(false);
    QCOMPARE(reader.size(), resultSize);
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
}

void TestSrEngine::variableFrameRate_data()
{
    QTest::addColumn<qint64>("inMs");
    QTest::addColumn<qint64>("outMs");

    QTest::newRow("whole clip") << qint64(0) << qint64(2000);
    // The second range starts in the 5 fps part and ends in the 30 fps part.
    QTest::newRow("across the change of rate") << qint64(500) << qint64(1800);
}

void TestSrEngine::variableFrameRate()
{
    QFETCH(qint64, inMs);
    QFETCH(qint64, outMs);

    // 1 s at 5 fps, then 1 s at 30 fps: its first second played at the average rate would
    // run three times too fast.
    const QString input = TestFixtures::makeVfrVideo(m_work, "phone.mp4", 1.0, 1.0);
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.inTimeMs = inMs;
    task.outTimeMs = outMs;
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name.mp4");
    // syncProblem returns an empty string when the result plays in step for the given length, and
    // otherwise text that describes the problem.
    const QString problem = TestFixtures::syncProblem(result, double(outMs - inMs) / 1000.0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSrEngine::pictureAndSoundInStep_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<double>("pictureDelay");
    QTest::addColumn<double>("soundDelay");
    QTest::addColumn<qint64>("inMs");
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<QString>("suffix");

    // Each list is the ffmpeg encoding for one kind of source: MPEG-TS, MPEG program stream,
    // Matroska or MP4 with AAC, PCM sound, and FLV.
    const QStringList ts{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"};
    const QStringList ps{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"};
    const QStringList mkv{"-c:v", "libx264", "-c:a", "aac"};
    const QStringList pcm{"-c:v", "libx264", "-c:a", "pcm_s16le"};
    const QStringList flv{"-c:v", "flv", "-c:a", "libmp3lame"};
    // Recordings: the first picture comes after the sound, or the sound after the picture.
    QTest::newRow("ts, picture late, from 0")
        << "in.ts" << ts << 0.32 << 0.0 << qint64(0) << qint64(3500) << "ts";
    QTest::newRow("ts, sound late, from 0")
        << "in.ts" << ts << 0.0 << 0.48 << qint64(0) << qint64(3500) << "ts";
    QTest::newRow("ts, sound late, from 1 s")
        << "in.ts" << ts << 0.0 << 0.48 << qint64(1000) << qint64(3500) << "ts";
    // The copied sound starts at the range, not at the packet the seek finds before it.
    QTest::newRow("ts, picture late, 0.5 to 4.005 s")
        << "in.ts" << ts << 0.32 << 0.0 << qint64(500) << qint64(4005) << "ts";
    QTest::newRow("mpeg-ps, picture late, from 0")
        << "in.mpg" << ps << 0.32 << 0.0 << qint64(0) << qint64(3500) << "mpg";
    QTest::newRow("mkv, picture late, from 1 s")
        << "in.mkv" << mkv << 0.32 << 0.0 << qint64(1000) << qint64(3500) << "mkv";
    // An encoded sound that starts late ends with the range, not its own length after.
    QTest::newRow("mkv to mp4, encoded sound late, from 0")
        << "in.mkv" << pcm << 0.0 << 0.48 << qint64(0) << qint64(3000) << "mp4";
    QTest::newRow("mp4, picture late, from 0")
        << "in.mp4" << mkv << 0.32 << 0.0 << qint64(0) << qint64(3500) << "mp4";
    QTest::newRow("flv, picture late, from 0")
        << "in.flv" << flv << 0.32 << 0.0 << qint64(0) << qint64(3500) << "flv";
}

// A white frame and a beep at the same file time stay together in the result, at their time
// in the range, and picture and sound both last the range, whichever stream starts first.
void TestSrEngine::pictureAndSoundInStep()
{
    QFETCH(QString, sourceName);
    QFETCH(QStringList, encoding);
    QFETCH(double, pictureDelay);
    QFETCH(double, soundDelay);
    QFETCH(qint64, inMs);
    QFETCH(qint64, outMs);
    QFETCH(QString, suffix);

    // The white frame and the beep sit at 1.6 s of file time. frame, 0.04 s, is the tolerance
    // allowed between and around the marks.
    constexpr double mark = 1.6;
    constexpr double frame = 0.04;
    const QString input = TestFixtures::makeMarkedVideo(m_work, sourceName, pictureDelay,
                                                        soundDelay, encoding, 4.0, mark);
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    task.inTimeMs = inMs;
    task.outTimeMs = outMs;
    run(task);
    QCOMPARE(task.getState(), int(TaskState::Finished));

    const TestFixtures::Marks marks =
        TestFixtures::findMarks(QDir(m_out).filePath("name." + suffix));
    const double range = double(outMs - inMs) / 1000.0;
    const QString figures = QString("flash %1 s, beep %2 s, picture to %3 s, sound to %4 s")
                                .arg(marks.flash)
                                .arg(marks.beep)
                                .arg(marks.pictureEnd)
                                .arg(marks.soundEnd);
    QVERIFY2(marks.flash >= 0 && marks.beep >= 0, qPrintable(figures));
    QVERIFY2(std::abs(marks.flash - marks.beep) <= frame + 1e-3, qPrintable(figures));
    // The flash must sit at its time within the range. For inMs 1000 that is 1.6 − 1 = 0.6 s,
    // within 0.041 s.
    QVERIFY2(std::abs(marks.flash - (mark - inMs / 1000.0)) <= frame + 1e-3, qPrintable(figures));
    // Both streams must end within 0.1 s of the range length, for example 2.5 s for 1 s to 3.5 s.
    QVERIFY2(std::abs(marks.pictureEnd - range) <= 0.1, qPrintable(figures));
    QVERIFY2(std::abs(marks.soundEnd - range) <= 0.1, qPrintable(figures));
}

void TestSrEngine::soundForContainer_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("sourceCodec");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("resultCodec");
    // When muxer is set, ffmpeg is forced to that container whatever the file's extension says.
    QTest::addColumn<QString>("muxer"); // empty: from the name

    QTest::newRow("pcm in mkv to mp4 is encoded") << "in.mkv"
                                                  << "pcm_s16le"
                                                  << "mp4"
                                                  << "aac"
                                                  << "";
    QTest::newRow("pcm in mkv to mov is copied") << "in.mkv"
                                                 << "pcm_s16le"
                                                 << "mov"
                                                 << "pcm_s16le"
                                                 << "";
    QTest::newRow("pcm in mkv to mkv is copied") << "in.mkv"
                                                 << "pcm_s16le"
                                                 << "mkv"
                                                 << "pcm_s16le"
                                                 << "";
    QTest::newRow("mp3 to mp4 is copied") << "in.mkv"
                                          << "libmp3lame"
                                          << "mp4"
                                          << "mp3"
                                          << "";
    QTest::newRow("opus in webm to mov is encoded") << "in.webm"
                                                    << "libopus"
                                                    << "mov"
                                                    << "aac"
                                                    << "";
    // MPEG program streams take no AAC; an MPEG-TS recording may still be named .mpg.
    QTest::newRow("aac in a transport stream named .mpg") << "in.mpg"
                                                          << "aac"
                                                          << "mpg"
                                                          << "mp2"
                                                          << "mpegts";
    // The iPod muxer behind .m4v writes AAC and AC-3 only.
    QTest::newRow("mp3 to m4v is encoded") << "in.mkv"
                                           << "libmp3lame"
                                           << "m4v"
                                           << "aac"
                                           << "";
    QTest::newRow("e-ac-3 to m4v is encoded") << "in.mkv"
                                              << "eac3"
                                              << "m4v"
                                              << "aac"
                                              << "";
}

void TestSrEngine::soundForContainer()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, sourceCodec);
    QFETCH(QString, suffix);
    QFETCH(QString, resultCodec);
    QFETCH(QString, muxer);

    const QString input = QDir(m_work).filePath(sourceName);
    // A 0.5 s picture at 10 fps with a 0.5 s 48 kHz tone, encoded by the row's sourceCodec.
    QStringList args{"-f",   "lavfi",    "-i", "testsrc2=size=32x18:rate=10:duration=0.5",
                     "-f",   "lavfi",    "-i", "sine=frequency=440:sample_rate=48000:duration=0.5",
                     "-c:a", sourceCodec};
    if (!muxer.isEmpty())
        args << "-f" << muxer;
    QVERIFY(TestFixtures::runFfmpeg(args << input));
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    // 500 ms covers the whole source.
    task.outTimeMs = 500;
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString description = TestFixtures::describeMedia(QDir(m_out).filePath("name." + suffix));
    const QString sound = streamLine(description, "Audio");
    // Only the codec name at the start of the first Audio stream line is checked.
    QVERIFY2(sound.contains("Audio: " + resultCodec), qPrintable(description));
}

// Each extension the output table offers takes a picture enlarged four times from 1100x620
// (MPEG-1 video, ffmpeg's choice for .mpg, stops at 4095), from a source of its own kind with
// the sound ffmpeg puts there.
void TestSrEngine::everyVideoExtension_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("codec");

    const QList<QPair<QString, QString>> rows{
        {"mpg", "mpeg2video"}, {"mpeg", "mpeg2video"}, {"vob", "mpeg2video"}, {"mp4", "h264"},
        {"m4v", "h264"},       {"mov", "h264"},        {"mkv", "h264"},       {"nut", "h264"},
        {"ts", "h264"},        {"m2ts", "h264"},       {"mts", "h264"},       {"avi", "mpeg4"},
        {"webm", "vp9"},       {"flv", "flv1"},        {"wmv", "msmpeg4v3"},  {"asf", "msmpeg4v3"},
        {"ogg", "theora"},     {"ogv", "theora"}};
    for (const auto &row : rows)
        QTest::newRow(qPrintable(row.first)) << row.first << row.second;
}

void TestSrEngine::everyVideoExtension()
{
    QFETCH(QString, suffix);
    QFETCH(QString, codec);

    const QString input = QDir(m_work).filePath("source." + suffix);
    QStringList args{"-f", "lavfi", "-i", "testsrc2=size=1100x620:rate=25:duration=0.2",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.2"};
    // A .vob name needs "-f vob" forced. For the other suffixes ffmpeg picks the container and its
    // default codecs from the name, which gives the codec column.
    if (suffix == "vob")
        args << "-f"
             << "vob";
    QVERIFY(TestFixtures::runFfmpeg(args << input));
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    task.outTimeMs = 80; // two frames
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString description = TestFixtures::describeMedia(QDir(m_out).filePath("name." + suffix));
    const QString video = streamLine(description, "Video");
    // 1100x620 × 4 = 4400x2480, and the codec must match what the source's container uses.
    QVERIFY2(video.contains("Video: " + codec) && video.contains(" 4400x2480"),
             qPrintable(description));
    QVERIFY2(!streamLine(description, "Audio").isEmpty(), qPrintable(description));
}

void TestSrEngine::frameRateForContainer_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("kept");

    QTest::newRow("mpg keeps an MPEG rate") << "mpg"
                                            << "30000/1001"
                                            << "30000/1001";
    // The uppercase suffix expects the same treatment as its lowercase form.
    QTest::newRow("MPEG keeps 25") << "MPEG"
                                   << "25"
                                   << "25";
    // 12.5 is not allowed for vob and becomes 24000/1001. The row after it lowers 120 to 60 for
    // mpg.
    QTest::newRow("vob takes the nearest MPEG rate") << "vob"
                                                     << "12.5"
                                                     << "24000/1001";
    QTest::newRow("mpg above 60") << "mpg"
                                  << "120"
                                  << "60";
    QTest::newRow("mp4 keeps any rate") << "mp4"
                                        << "12.5"
                                        << "12.5";
    QTest::newRow("ts keeps any rate") << "ts"
                                       << "1000/33"
                                       << "1000/33";
}

void TestSrEngine::frameRateForContainer()
{
    QFETCH(QString, suffix);
    QFETCH(QString, rate);
    QFETCH(QString, kept);
    QCOMPARE(SR_VideoOutput::frameRateFor(suffix, rate), kept);
}

void TestSrEngine::pictureSizeForContainer_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("refusal"); // empty: written

    // refusal is the full cause expected after the headline, and an empty value means the result
    // must be written. For example, 2100x1200 × 4 = 8400x4800, which the avi row expects to be
    // refused.
    QTest::newRow("too large for avi")
        << QSize(2100, 1200) << "yuv420p"
        << "avi"
        << "放大后的画面 8400x4800 超出了 .avi 文件能写入的最大尺寸 8191x8191";
    QTest::newRow("too wide for H.264")
        << QSize(4100, 16) << "yuv420p"
        << "mp4"
        << "放大后的画面 16400x64 超出了 .mp4 文件能写入的最大尺寸 16384x16384";
    QTest::newRow("HEVC takes it wider") << QSize(4100, 16) << "yuv420p10le"
                                         << "mp4" << QString();
    QTest::newRow("too small for HEVC") << QSize(2, 2) << "yuv420p10le"
                                        << "mkv"
                                        << "放大后的画面 8x8 小于 .mkv 文件能写入的最小尺寸 16x16";
    QTest::newRow("H.264 takes it smaller") << QSize(2, 2) << "yuv420p"
                                            << "mkv" << QString();
    // Within the limits, libx265 refuses some thin shapes; its trial tells which.
    QTest::newRow("HEVC refuses it this thin")
        << QSize(2048, 4) << "yuv420p10le"
        << "mp4"
        << "放大后的画面 8192x16 是 .mp4 文件的编码器不能写入的尺寸";
    QTest::newRow("HEVC refuses it this tall")
        << QSize(4, 2048) << "yuv420p10le"
        << "mkv"
        << "放大后的画面 16x8192 是 .mkv 文件的编码器不能写入的尺寸";
    QTest::newRow("HEVC takes it twice as high") << QSize(2048, 8) << "yuv420p10le"
                                                 << "mp4" << QString();
    QTest::newRow("HEVC takes it half as wide") << QSize(1024, 4) << "yuv420p10le"
                                                << "mp4" << QString();
    QTest::newRow("H.264 takes it thin") << QSize(2048, 4) << "yuv420p"
                                         << "mp4" << QString();
}

// A picture the container's encoder cannot take is refused once the frames are cut, before the
// upscaler runs; one it takes is written.
void TestSrEngine::pictureSizeForContainer()
{
    QFETCH(QSize, size);
    QFETCH(QString, pixelFormat);
    QFETCH(QString, suffix);
    QFETCH(QString, refusal);

    const QString input = QDir(m_work).filePath("source.mkv");
    // The source is encoded with libx264 in the row's pixel format. The row names tie the
    // yuv420p10le source to HEVC limits and the yuv420p source to H.264 limits.
    QVERIFY(TestFixtures::runFfmpeg(
        {"-f", "lavfi", "-i",
         QString("testsrc2=size=%1x%2:rate=10:duration=0.2").arg(size.width()).arg(size.height()),
         "-pix_fmt", pixelFormat, "-c:v", "libx264", input}));
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    // 100 ms is one frame at 10 fps.
    task.outTimeMs = 100;
    run(task);

    if (refusal.isEmpty()) {
        QCOMPARE(task.getState(), int(TaskState::Finished));
        const QString line = TestFixtures::videoDescription(QDir(m_out).filePath("name." + suffix));
        // A written result must be exactly four times the source size.
        QCOMPARE(TestFixtures::pictureSize(line), size * 4);
        return;
    }
    QCOMPARE(task.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(task.getOutInfo()), "错误!最后处理失败, " + refusal);
    // A refusal must come before any upscaling, so nothing is written and the engine's folders are
    // gone.
    QVERIFY(!upscalerRan());
    QVERIFY(outputs().isEmpty());
    QVERIFY(engineFoldersGone());
}

void TestSrEngine::blankResult_data()
{
    QTest::addColumn<int>("mediaType");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("plainSource");
    QTest::addColumn<int>("state");

    const int image = TaskMediaType::Image;
    const int video = TaskMediaType::Video;
    QTest::newRow("image to png") << image << "png" << false << int(TaskState::Error);
    QTest::newRow("image to jpg") << image << "jpg" << false << int(TaskState::Error);
    QTest::newRow("video") << video << "mp4" << false << int(TaskState::Error);
    // Black in, black out: nothing to tell a broken model by.
    QTest::newRow("plain source") << image << "png" << true << int(TaskState::Finished);
}

void TestSrEngine::blankResult()
{
    QFETCH(int, mediaType);
    QFETCH(QString, suffix);
    QFETCH(bool, plainSource);
    QFETCH(int, state);

    QString input;
    if (mediaType == TaskMediaType::Video) {
        input = TestFixtures::makeVideo(m_work, "in.mp4", 0.5);
    } else if (plainSource) {
        input = QDir(m_work).filePath("black.png");
        QImage black(24, 16, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(input));
    } else {
        input = TestFixtures::makeImage(m_work, "in.jpg", 24, 16);
    }
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(mediaType, input, suffix);
    // The broken models make a result of one solid colour, which the engine must reject with the
    // message below.
    task.modelDir = m_brokenModels;
    task.outTimeMs = 500;
    run(task);

    QCOMPARE(task.getState(), state);
    if (state == int(TaskState::Error)) {
        QCOMPARE(QString::fromStdString(task.getOutInfo()),
                 QString("错误!最后处理失败, 放大结果是一片纯色,模型可能已损坏"));
        QVERIFY(task.getOutFiles().empty());
        QVERIFY(outputs().isEmpty());
    }
    QVERIFY(engineFoldersGone());
}

// Qt's allocation limit is one value for the process: readers on two threads (the worker and
// the GUI thread's model test) must neither leave it raised nor read under a limit the other
// one has just restored. Under a limit of 1 MB every read of this picture needs a raise.
void TestSrEngine::allocationLimitUnderConcurrentReads()
{
    const QString picture = TestFixtures::makeImage(m_work, "big.png", 800, 600);
    QVERIFY(!picture.isEmpty());
    const int original = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    std::atomic<int> failed{0};
    // Two threads each read the picture 300 times, so raises and restores of the one process-wide
    // limit interleave many times.
    const auto reader = [&] {
        for (int i = 0; i < 300; ++i) {
            if (PictureReader::read(picture, false).isNull())
                ++failed;
        }
    };
    std::thread worker(reader);
    reader();
    worker.join();
    const int after = QImageReader::allocationLimit();
    // The original limit is restored before the comparisons, because a failing QCOMPARE returns
    // early and would otherwise leave the limit at 1 for later tests.
    QImageReader::setAllocationLimit(original);
    QCOMPARE(failed.load(), 0);
    // The limit must be back at 1 afterwards, the value it held before the reads.
    QCOMPARE(after, 1);
}

namespace {
struct SoundSource
{
    const char *codec;   // as ffmpeg names it
    const char *encoder; // what makes it
};
// Nine sounds. Their order is the order of audio streams in the source file that soundTable
// builds, so an index here is also a stream index.
const SoundSource soundSources[] = {
    {"aac", "aac"},          {"mp3", "libmp3lame"}, {"mp2", "mp2"},
    {"ac3", "ac3"},          {"eac3", "eac3"},      {"opus", "libopus"},
    {"vorbis", "libvorbis"}, {"flac", "flac"},      {"pcm_s16le", "pcm_s16le"}};

// Maps an encoder to the codec name ffmpeg prints: libmp3lame gives mp3, other names starting with
// "lib" lose that prefix (libopus gives opus), and the rest stay unchanged (aac gives aac).
QString codecOfEncoder(const QString &encoder)
{
    if (encoder.startsWith("lib"))
        return encoder == "libmp3lame" ? "mp3" : encoder.mid(3);
    return encoder;
}
} // namespace

void TestSrEngine::soundTable_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("deep"); // the picture of a deep source

    // One row per entry of videoExtensions at 48 kHz, plus two special rows.
    for (const QString &suffix : videoExtensions)
        QTest::newRow(qPrintable(suffix)) << suffix << 48000 << false;
    // FLV's header has no 32 kHz.
    QTest::newRow("flv at 32 kHz") << "flv" << 32000 << false;
    // HEVC goes into .m4v through another muxer.
    QTest::newRow("m4v, deep") << "m4v" << 48000 << true;
}

// Every sound goes into every container of the table, copied or encoded as the table says, and
// reads back as that sound: muxed by ffmpeg directly with the table's options, beside a tiny
// picture (an MPEG program stream of AC-3 alone is not even recognised). All sounds go into
// one file, except for FLV, which holds one.
void TestSrEngine::soundTable()
{
    QFETCH(QString, suffix);
    QFETCH(int, rate);
    QFETCH(bool, deep);

    // One source with every sound, made once.
    const QString source = m_root.filePath(QString("sounds-%1.mkv").arg(rate));
    if (!QFile::exists(source)) {
        QStringList args{
            "-f",   "lavfi", "-i",   "testsrc2=size=16x16:rate=10:duration=0.2",
            "-f",   "lavfi", "-i",   QString("sine=sample_rate=%1:duration=0.2").arg(rate),
            "-map", "0:v",   "-c:v", "libx264"};
        // Adds -map 1:a once per sound, each with its own -c:a:N encoder, so the one tone becomes
        // nine audio streams in table order.
        int index = 0;
        for (const SoundSource &sound : soundSources)
            args << "-map"
                 << "1:a" << QString("-c:a:%1").arg(index++) << sound.encoder;
        QVERIFY(TestFixtures::runFfmpeg(args << source));
    }

    QList<QList<int>> files;
    // An FLV file gets nine files of one sound each; every other container gets a single file
    // holding all nine sounds.
    if (suffix == "flv") {
        for (int i = 0; i < int(std::size(soundSources)); ++i)
            files << QList<int>{i};
    } else {
        files << QList<int>{};
        for (int i = 0; i < int(std::size(soundSources)); ++i)
            files.first() << i;
    }
    for (const QList<int> &sounds : files) {
        const QString result = QDir(m_work).filePath("sound." + suffix);
        QStringList args{"-i", source, "-map", "0:v"};
        // The picture options come from the table for this suffix; deep selects those used for a
        // deep source.
        args += SR_VideoOutput::videoArguments(suffix, deep);
        QStringList expected;
        QStringList choices;
        for (int i = 0; i < sounds.size(); ++i) {
            const SoundSource &sound = soundSources[sounds[i]];
            // audioCodecFor returns "copy" or an encoder name. A copied stream should read back as
            // the source codec, and an encoded one as codecOfEncoder of that encoder.
            const QString choice = SR_VideoOutput::audioCodecFor(suffix, sound.codec, rate);
            args << "-map" << QString("0:a:%1").arg(sounds[i]) << QString("-c:a:%1").arg(i)
                 << choice;
            expected << (choice == "copy" ? QString(sound.codec) : codecOfEncoder(choice));
            choices << QString("%1: %2").arg(sound.codec, choice);
        }
        QVERIFY2(TestFixtures::runFfmpeg(args << result), qPrintable(choices.join(", ")));
        const QString description = TestFixtures::describeMedia(result);
        QStringList found;
        // Captures the codec word after "Audio: " for every audio stream line in the description.
        static const QRegularExpression audio("Stream #0:\\d+[^\\n]*Audio: ([a-z0-9_]+)");
        for (auto it = audio.globalMatch(description); it.hasNext();)
            found << it.next().captured(1);
        // A program stream lists its streams in the order it meets them.
        expected.sort();
        found.sort();
        QVERIFY2(found == expected, qPrintable(choices.join(", ") + "\nfound " + found.join(", ")));
    }
}

QTEST_GUILESS_MAIN(TestSrEngine)
#include "tst_sr_engine.moc"
