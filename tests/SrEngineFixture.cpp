/*
 * Prepares the upscaling engine's tests. setUpModels, once per test case, makes a model folder
 * with two models and a broken one, and redirects the engine's temporary folders and upscaler
 * program through environment variables. It also writes two small scripts, one that crashes and
 * one that does nothing. setUpCase, before each test function, clears the control variables and
 * gives the case numbered work, output and log paths. Tests build tasks with makeTask, run them
 * with run, and check the result through the log, the output folder and the temporary folder.
 */
#include "SrEngineFixture.h"

#include "SR_ESRGAN_ncnn_Strategy.h"
#include "TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>

const QStringList SrEngineFixture::videoExtensions{"mpg",  "mpeg", "vob", "mp4",  "m4v", "mov",
                                                   "mkv",  "nut",  "ts",  "m2ts", "mts", "avi",
                                                   "webm", "flv",  "wmv", "asf",  "ogg", "ogv"};

void SrEngineFixture::setUpModels()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(TestFixtures::fakeUpscalerPath()));
    // Both models sit in one folder, whose path m_models keeps; the second call is checked only
    // for success.
    m_models = TestFixtures::makeFakeUpscalerModel(m_root.filePath("models"), "realesrgan-x4plus");
    QVERIFY(!m_models.isEmpty());
    QVERIFY(!TestFixtures::makeFakeUpscalerModel(m_models, "realesr-animevideov3-x3").isEmpty());
    // A .param that is not one: the upscaler runs, exits 0 and writes black pictures.
    m_brokenModels =
        TestFixtures::makeFakeUpscalerModel(m_root.filePath("broken/models"), "realesrgan-x4plus");
    QVERIFY(!m_brokenModels.isEmpty());
    QFile param(QDir(m_brokenModels).filePath("realesrgan-x4plus.param"));
    QVERIFY(param.open(QIODevice::WriteOnly));
    param.write("not a model\n");
    param.close();
    // The engine's temporary folders land here, so a test can see that none is left.
    m_engineTmp = m_root.filePath("engine-tmp");
    QVERIFY(QDir().mkpath(m_engineTmp));
    qputenv("TMPDIR", m_engineTmp.toLocal8Bit());
    // MIRAVO_UPSCALER points the engine at the test upscaler binary built beside the test
    // executable.
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
    // The crashing script kills its own shell with SIGSEGV; the silent one exits 0 without writing
    // anything.
    m_crashingUpscaler = TestFixtures::makeScript(m_root.path(), "crashing", "kill -SEGV $$");
    m_silentUpscaler = TestFixtures::makeScript(m_root.path(), "silent", "exit 0");
    QVERIFY(!m_crashingUpscaler.isEmpty() && !m_silentUpscaler.isEmpty());
}

void SrEngineFixture::setUpCase()
{
    // Clears every control variable a previous case may have set, so each case starts from the
    // default behaviour.
    for (const char *knob :
         {"MIRAVO_FAKE_UPSCALER_DELAY_MS", "MIRAVO_FAKE_UPSCALER_FAIL_AFTER",
          "MIRAVO_FAKE_UPSCALER_SILENT", "MIRAVO_FAKE_UPSCALER_HANG", "MIRAVO_FAKE_UPSCALER_MERGE",
          "MIRAVO_FFMPEG", "HOSTILE_REAL", "HOSTILE_MATCH", "HOSTILE_DO"})
        qunsetenv(knob);
    // Case numbers start at 1, so the third case works in work3, writes to out3 and logs to
    // upscaler3.log.
    ++m_case;
    m_work = m_root.filePath(QString("work%1").arg(m_case));
    m_out = m_root.filePath(QString("out%1").arg(m_case));
    m_log = m_root.filePath(QString("upscaler%1.log").arg(m_case));
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir().mkpath(m_out));
    // Only the path is set here. The file appears once something writes to it, which upscalerRan
    // relies on.
    qputenv("MIRAVO_FAKE_UPSCALER_LOG", m_log.toLocal8Bit());
}

SR_Task SrEngineFixture::makeTask(int mediaType, const QString &input, const QString &suffix) const
{
    // A waiting task using the first model, writing to this case's output folder with the given
    // suffix.
    SR_Task task;
    task.mediaType = mediaType;
    task.url = input.toStdString();
    task.name = "name";
    task.outSuffix = suffix.toStdString();
    task.outDir = m_out.toStdString();
    task.modelDir = m_models;
    task.modelName = "realesrgan-x4plus";
    task.set_stateWaiting();
    return task;
}

void SrEngineFixture::run(SR_Task &task)
{
    SR_ESRGAN_ncnn_Strategy engine;
    // The stop flag stays false for the whole run, so the task runs to its end. The flag lives
    // only as long as this call.
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    engine.processTask(task);
}

QStringList SrEngineFixture::log() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // One entry per non-empty log line; a missing log gives an empty list.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

qint64 SrEngineFixture::upscalerPid() const
{
    // Returns the number on the first line starting with "pid ", or -1 when the log has none.
    for (const QString &line : log()) {
        if (line.startsWith("pid "))
            return line.mid(4).toLongLong();
    }
    return -1;
}

bool SrEngineFixture::engineFoldersGone() const
{
    // Hidden entries count too, so a leftover dot-folder fails the check.
    return QDir(m_engineTmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList SrEngineFixture::outputs() const
{
    // Returns the file names in name order, without folders.
    return QDir(m_out).entryList(QDir::Files, QDir::Name);
}

bool SrEngineFixture::upscalerRan() const
{
    return QFile::exists(m_log);
}
