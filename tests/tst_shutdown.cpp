#include "TestFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The application killed during a task (tools/shutdown_harness runs a worker as the pages do):
// SIGTERM and SIGINT end it in order, with no child and no temporary file left; SIGKILL still
// takes the children with it.
class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedDuringTask_data();
    void killedDuringTask();

private:
    // Every process below pid, from /proc.
    static QList<qint64> descendants(qint64 pid);
    static QByteArray commandName(qint64 pid);
    static QStringList entries(const QString &dir);

    QTemporaryDir m_root;
    QString m_model;
    QString m_models;
    QString m_tone;
    QString m_image;
    QString m_hangingFfmpeg;
};

void TestShutdown::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_model = TestFixtures::makeOnnxModel(m_root.path(), "identity.onnx", "identity", 12, 8);
    m_models = TestFixtures::makeFakeUpscalerModel(m_root.filePath("models"), "realesrgan-x4plus");
    m_tone = TestFixtures::makeWav(m_root.path(), "tone.wav", 0.5);
    m_image = TestFixtures::makeImage(m_root.path(), "picture.png", 16, 16);
    // An ffmpeg whose output step never ends: one process, so whatever kills it leaves nothing
    // behind. Decodes (to a pipe) go to the real one, so the task gets to its output step.
    m_hangingFfmpeg =
        TestFixtures::makeScript(m_root.path(), "ffmpeg",
                                 "for last in \"$@\"; do :; done\n"
                                 "if [ \"$last\" = pipe:1 ]; then exec '" +
                                     TestFixtures::ffmpegPath() + "' \"$@\"; fi\nexec sleep 120\n");
    QVERIFY(!m_model.isEmpty() && !m_models.isEmpty() && !m_tone.isEmpty() && !m_image.isEmpty() &&
            !m_hangingFfmpeg.isEmpty());
}

QList<qint64> TestShutdown::descendants(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: comm may hold blanks and parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), child);
    }
    QList<qint64> found;
    QList<qint64> queue{pid};
    while (!queue.isEmpty()) {
        for (qint64 child : children.values(queue.takeFirst())) {
            found << child;
            queue << child;
        }
    }
    return found;
}

QByteArray TestShutdown::commandName(qint64 pid)
{
    QFile comm(QString("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed();
}

QStringList TestShutdown::entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                               QDir::System);
}

void TestShutdown::killedDuringTask_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("separation, SIGTERM") << "avs" << int(SIGTERM);
    QTest::newRow("upscaling, SIGTERM") << "sr" << int(SIGTERM);
    QTest::newRow("upscaling, SIGINT") << "sr" << int(SIGINT);
    QTest::newRow("separation, SIGKILL") << "avs" << int(SIGKILL);
    QTest::newRow("upscaling, SIGKILL") << "sr" << int(SIGKILL);
}

void TestShutdown::killedDuringTask()
{
    QFETCH(QString, engine);
    QFETCH(int, signalNumber);

    const QString tag = QTest::currentDataTag();
    const QString tmp = m_root.filePath("tmp " + tag);
    const QString out = m_root.filePath("out " + tag);
    QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(out));

    QProcess harness;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp);
    environment.insert("MIRAVO_FFMPEG", m_hangingFfmpeg);
    environment.insert("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath());
    environment.insert("MIRAVO_FAKE_UPSCALER_HANG", "1");
    harness.setProcessEnvironment(environment);
    const QString program = QCoreApplication::applicationDirPath() + "/miravo_shutdown_harness";
    if (engine == "avs")
        harness.start(program, {"avs", m_tone, out, m_model});
    else
        harness.start(program, {"sr", m_image, out, m_models, "realesrgan-x4plus"});
    QVERIFY(harness.waitForStarted());

    // Wait for the engine's child: the hanging ffmpeg or upscaler (other helpers, such as the
    // media framework's plugin scanner, may come and go before). A loaded machine can take long
    // to get there.
    const QByteArray expected = engine == "avs" ? "sleep" : "miravo_fake_ups";
    QList<qint64> children;
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(180000) && harness.state() == QProcess::Running) {
        QThread::msleep(50);
        children = descendants(harness.processId());
        if (std::any_of(children.begin(), children.end(),
                        [&](qint64 pid) { return commandName(pid) == expected; }))
            break;
        children.clear();
    }
    QVERIFY2(!children.isEmpty(), harness.readAllStandardError().right(2000).constData());
    QVERIFY(!entries(tmp).isEmpty()); // the task's temporary files exist now

    QVERIFY(::kill(pid_t(harness.processId()), signalNumber) == 0);
    QVERIFY(harness.waitForFinished(30000));

    // No child outlives the application, however it ended.
    clock.restart();
    auto anyAlive = [&] {
        return std::any_of(children.begin(), children.end(),
                           [](qint64 pid) { return TestFixtures::processAlive(pid); });
    };
    while (anyAlive() && !clock.hasExpired(5000))
        QThread::msleep(20);
    QVERIFY(!anyAlive());

    if (signalNumber == SIGKILL) {
        QCOMPARE(harness.exitStatus(), QProcess::CrashExit);
        return;
    }
    QCOMPARE(harness.exitStatus(), QProcess::NormalExit);
    QCOMPARE(harness.exitCode(), 0);
    QVERIFY(harness.readAllStandardOutput().contains("state C"));
    QCOMPARE(entries(tmp), QStringList());
    QCOMPARE(entries(out), QStringList());
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
