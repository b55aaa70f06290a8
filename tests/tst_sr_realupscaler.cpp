#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "TestFixtures.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

// The engine with the real upscaler and the real realesrgan-x4plus model, on software Vulkan.
// Each case takes several seconds; the test runs alone.
class TestSrRealUpscaler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void verifyModel_data();
    void verifyModel();
    void image_data();
    void image();
    void threeFrameVideo();
    void variableFrameRate();
    void bt709Colours();

private:
    SR_Task makeTask(int mediaType, const QString &input, const QString &suffix) const;
    // Runs the task through a fresh engine with a stop flag that stays clear.
    static void run(SR_Task &task);

    QTemporaryDir m_root;
    QString m_models;
    QString m_skip;
};

void TestSrRealUpscaler::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_models = QStringLiteral(MIRAVO_SOURCE_DIR) + "/.deps/upscaler/models";
    QVERIFY(QFile::exists(m_models + "/realesrgan-x4plus.bin"));
    QVERIFY(QFile::exists(m_models + "/realesrgan-x4plus.param"));
    const QString exe = SR_ESRGAN_ncnn_Strategy::defaultUpscalerPath();
    QVERIFY2(QFile::exists(exe), qPrintable(exe));

    m_skip = TestFixtures::upscalerVulkanProblem(exe, m_root.path());
}

void TestSrRealUpscaler::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
}

SR_Task TestSrRealUpscaler::makeTask(int mediaType, const QString &input,
                                     const QString &suffix) const
{
    SR_Task task;
    task.mediaType = mediaType;
    task.url = input.toStdString();
    task.name = "name";
    task.outSuffix = suffix.toStdString();
    task.modelDir = m_models;
    task.modelName = "realesrgan-x4plus";
    task.set_stateWaiting();
    return task;
}

void TestSrRealUpscaler::run(SR_Task &task)
{
    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    engine.processTask(task);
}

void TestSrRealUpscaler::verifyModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("usable");

    QTest::newRow("model in the folder") << "realesrgan-x4plus" << false << true;
    QTest::newRow("model not in the folder") << "realesr-animevideov3-x2" << false << false;
    // The upscaler exits 0 and writes a black picture for a .param it cannot parse.
    QTest::newRow("garbage param") << "realesrgan-x4plus" << true << false;
}

void TestSrRealUpscaler::verifyModel()
{
    QFETCH(QString, model);
    QFETCH(bool, broken);
    QFETCH(bool, usable);
    QString models = m_models;
    if (broken) {
        // The upscaler wants its model folder named "models".
        models = m_root.filePath("broken/models");
        QVERIFY(QDir().mkpath(models));
        QFile::remove(models + "/" + model + ".bin");
        QVERIFY(QFile::link(m_models + "/" + model + ".bin", models + "/" + model + ".bin"));
        QFile param(models + "/" + model + ".param");
        QVERIFY(param.open(QIODevice::WriteOnly | QIODevice::Truncate));
        param.write("not a model\n");
    }
    SR_ESRGAN_ncnn_Strategy engine;
    // Software Vulkan on a busy machine can take longer than the interactive limit.
    engine.verifyTimeoutMs = 180000;
    QCOMPARE(engine.verifyModel(models, model), usable);
}

void TestSrRealUpscaler::image_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("JPEG") << "photo.jpg";
    // The upscaler itself skips .tiff names and cannot read TIFF content.
    QTest::newRow("multi-page TIFF") << "pages.tiff";
    // The upscaler drops the profile; the result must show the source's colours all the same.
    QTest::newRow("Display P3 PNG") << "p3.png";
}

void TestSrRealUpscaler::image()
{
    QFETCH(QString, fileName);

    QTemporaryDir out;
    const bool tiff = fileName.endsWith(".tiff");
    const bool tagged = fileName == "p3.png";
    // A red page, then a blue one: the first one is upscaled. (The model turns a fully
    // saturated red white.)
    QString input;
    if (tiff)
        input = TestFixtures::makeTiff(m_root.path(), fileName, QSize(16, 12),
                                       {qRgb(192, 48, 32), qRgb(32, 64, 192)});
    else if (tagged)
        input = TestFixtures::makeTaggedPicture(m_root.path(), fileName,
                                                QColorSpace(QColorSpace::DisplayP3),
                                                qRgb(50, 150, 80), qRgb(200, 40, 40));
    else
        input = TestFixtures::makeImage(m_root.path(), fileName, 16, 12);
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Image, input, "png");
    task.outDir = out.path().toStdString();
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = out.filePath("name.png");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    const QImage enlarged(result);
    if (tagged) {
        // Flat patches, shown as a colour-managed viewer shows them: without the profile the
        // green one would be off by about 50 in red.
        const QImage source = TestFixtures::shownPicture(input);
        const QImage shown = TestFixtures::shownPicture(result);
        QCOMPARE(shown.size(), QSize(64, 64));
        for (const QPoint &at : {QPoint(3, 8), QPoint(12, 8)}) {
            const QColor want = source.pixelColor(at);
            const QColor got = shown.pixelColor(at * 4);
            QVERIFY2(qAbs(got.red() - want.red()) <= 16 && qAbs(got.green() - want.green()) <= 16 &&
                         qAbs(got.blue() - want.blue()) <= 16,
                     qPrintable(got.name() + " shown, source " + want.name()));
        }
        return;
    }
    QCOMPARE(enlarged.size(), QSize(64, 48));
    if (tiff) {
        const QColor centre = enlarged.pixelColor(32, 24);
        QVERIFY2(qAbs(centre.red() - 192) < 40 && qAbs(centre.green() - 48) < 40 &&
                     qAbs(centre.blue() - 32) < 40,
                 qPrintable(centre.name()));
    }
}

void TestSrRealUpscaler::threeFrameVideo()
{
    QTemporaryDir out;
    const QString input = TestFixtures::makeVideo(m_root.path(), "clip.mp4", 1.0, true, "32x18");
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outDir = out.path().toStdString();
    task.inTimeMs = 0;
    task.outTimeMs = 100; // three frames at 30 fps
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = out.filePath("name.mp4");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    const QString description = TestFixtures::describeMedia(result);
    QVERIFY2(description.contains(" 128x72"), qPrintable(description));
    QVERIFY(description.contains("Audio:"));
    QCOMPARE(TestFixtures::describedFrameCount(description), 3);
}

void TestSrRealUpscaler::variableFrameRate()
{
    // 0.4 s at 5 fps, then 0.1 s at 30 fps, cut at the average rate ffmpeg reports for it.
    QTemporaryDir out;
    const QString input = TestFixtures::makeVfrVideo(m_root.path(), "phone.mp4", 0.4, 0.1, "32x18");
    QVERIFY(!input.isEmpty());
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outDir = out.path().toStdString();
    task.outTimeMs = 500;
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = out.filePath("name.mp4");
    QVERIFY(TestFixtures::describeMedia(result).contains(" 128x72"));
    const QString problem = TestFixtures::syncProblem(result, 0.5);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The frames the upscaler reads and writes are JPEG files (BT.601): a BT.709 video's flat
// patches come out as a player shows them in the source, as far as the model keeps colours.
void TestSrRealUpscaler::bt709Colours()
{
    QTemporaryDir out;
    const QString input = QDir(m_root.path()).filePath("patches.mp4");
    QVERIFY(TestFixtures::makePatchVideo(input, QSize(96, 16), "709", "limited", "yuv420p",
                                         {"-c:v", "libx264", "-colorspace", "bt709",
                                          "-color_primaries", "bt709", "-color_trc", "bt709"}));
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outDir = out.path().toStdString();
    task.outTimeMs = 100; // one frame at 10 fps
    run(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    // The model itself moves a saturated green (46,178,58) to about (49,174,71), PNG in and PNG
    // out: green is left out. Read as BT.601, red would move by 14 and blue by 8.
    QList<QRgb> before = TestFixtures::shownPatches(input);
    QList<QRgb> after = TestFixtures::shownPatches(out.filePath("name.mp4"));
    QCOMPARE(before.size(), 4);
    QCOMPARE(after.size(), 4);
    before.removeAt(1);
    after.removeAt(1);
    const QString figures =
        "source " + TestFixtures::patchText(before) + ", result " + TestFixtures::patchText(after);
    QVERIFY2(TestFixtures::largestDifference(before, after) <= 6, qPrintable(figures));
}

QTEST_GUILESS_MAIN(TestSrRealUpscaler)
#include "tst_sr_realupscaler.moc"
