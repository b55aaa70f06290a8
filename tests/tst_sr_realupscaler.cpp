#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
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
    void image();
    void threeFrameVideo();

private:
    SR_Task makeTask(int mediaType, const QString &input, const QString &suffix) const;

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

void TestSrRealUpscaler::verifyModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("usable");

    QTest::newRow("model in the folder") << "realesrgan-x4plus" << true;
    QTest::newRow("model not in the folder") << "realesr-animevideov3-x2" << false;
}

void TestSrRealUpscaler::verifyModel()
{
    QFETCH(QString, model);
    QFETCH(bool, usable);
    SR_ESRGAN_ncnn_Strategy engine;
    // Software Vulkan on a busy machine can take longer than the interactive limit.
    engine.verifyTimeoutMs = 180000;
    QCOMPARE(engine.verifyModel(m_models, model), usable);
}

void TestSrRealUpscaler::image()
{
    QTemporaryDir out;
    const QString input = TestFixtures::makeImage(m_root.path(), "photo.jpg", 16, 12);
    QVERIFY(!input.isEmpty());
    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    SR_Task task = makeTask(TaskMediaType::Image, input, "png");
    task.outDir = out.path().toStdString();
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = out.filePath("name.png");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    QImageReader reader(result);
    QCOMPARE(reader.size(), QSize(64, 48));
}

void TestSrRealUpscaler::threeFrameVideo()
{
    QTemporaryDir out;
    const QString input = TestFixtures::makeVideo(m_root.path(), "clip.mp4", 1.0, true, "32x18");
    QVERIFY(!input.isEmpty());
    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outDir = out.path().toStdString();
    task.inTimeMs = 0;
    task.outTimeMs = 100; // three frames at 30 fps
    engine.processTask(task);

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = out.filePath("name.mp4");
    QCOMPARE(task.getOutFiles(), std::vector<std::string>{result.toStdString()});
    const QString description = TestFixtures::describeMedia(result);
    QVERIFY2(description.contains(" 128x72"), qPrintable(description));
    QVERIFY(description.contains("Audio:"));
    QCOMPARE(TestFixtures::describedFrameCount(description), 3);
}

QTEST_GUILESS_MAIN(TestSrRealUpscaler)
#include "tst_sr_realupscaler.moc"
