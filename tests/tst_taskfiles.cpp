#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"
#include "AVS_Task_QTtool.h"
#include "AvsTestSupport.h"
#include "OutputFolder.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "TaskFiles.h"
#include "TestFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Set by main(): this process has a mount namespace of its own, so it may mount a small
// tmpfs that no other process sees and that goes away with it.
bool privateMounts = false;
} // namespace

using namespace AvsTestSupport;

// What the engines do with the files around a task: results never replace or remove a file
// they did not write, names cannot make a task loop, folder and input problems end a task at
// once with a text that names the path.
class TestTaskFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void racingWriterKeepsForeignFile_data();
    void racingWriterKeepsForeignFile();
    void sameNameAtOnce_data();
    void sameNameAtOnce();
    void outputFolderAtStart_data();
    void outputFolderAtStart();
    void temporaryFolderAtStart_data();
    void temporaryFolderAtStart();
    void longNameIsShortened();
    void unsearchableFolderEndsTheTask_data();
    void unsearchableFolderEndsTheTask();
    void outputFolderFailsDuringTheRun_data();
    void outputFolderFailsDuringTheRun();
    void fifoInputIsRefused();
    void textsFollowTheCatalogue();
    void inputsAreReadUnderTheLock_data();
    void inputsAreReadUnderTheLock();

private:
    // A separation task of the tone file into outDir, with one identity model per stem.
    AVS_Task avsTask(const QString &outDir, const std::string &name = "song") const;
    SR_Task srTask(const QString &input, const QString &outDir, const QString &suffix) const;
    // Runs the task through a fresh engine of its kind, on the calling thread.
    void runAvs(AVS_Task &task, FakeLoader *loader = nullptr) const;
    void runSr(SR_Task &task) const;
    // Runs avs or sr as the row's engine says; the task that ran.
    TaskBasis &run(const QString &engine, AVS_Task &avs, SR_Task &sr,
                   FakeLoader *loader = nullptr) const;
    // Every entry of a folder, hidden ones included.
    static QStringList entries(const QString &dir);
    // One row per engine: "separation" (avs) and "upscaling" (sr) in the column "engine".
    static void engineRows();
    // A folder on a full 256 KB tmpfs, or an empty text when none can be mounted here.
    QString folderOnFullDisk();

    QTemporaryDir m_root;
    QString m_model;
    QString m_models;
    QString m_tone;
    QString m_video;
    QString m_out;
    QStringList m_mounts;
    int m_case = 0;
};

void TestTaskFiles::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_model = TestFixtures::makeOnnxModel(m_root.path(), "identity.onnx", "identity", 12, 8);
    QVERIFY(!m_model.isEmpty());
    m_models = TestFixtures::makeFakeUpscalerModel(m_root.filePath("models"), "realesrgan-x4plus");
    QVERIFY(!m_models.isEmpty());
    m_tone = TestFixtures::makeWav(m_root.path(), "tone.wav", 0.3);
    m_video = TestFixtures::makeVideo(m_root.path(), "clip.mp4", 0.4, true, "32x18");
    QVERIFY(!m_tone.isEmpty() && !m_video.isEmpty());
    QVERIFY(QDir().mkpath(m_root.filePath("tmp")));
    qputenv("TMPDIR", m_root.filePath("tmp").toLocal8Bit());
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
    qputenv("RACING_FFMPEG_REAL", TestFixtures::ffmpegPath().toLocal8Bit());
    qputenv("MIRAVO_FFMPEG",
            (QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/racing_ffmpeg/racing-ffmpeg.sh")
                .toLocal8Bit());
}

void TestTaskFiles::init()
{
    m_out = m_root.filePath(QString("out%1").arg(++m_case));
    QVERIFY(QDir().mkpath(m_out));
}

void TestTaskFiles::cleanup()
{
    for (const char *knob :
         {"RACING_FFMPEG_FOREIGN", "RACING_FFMPEG_AFTER", "RACING_FFMPEG_SLEEP", "HOSTILE_REAL",
          "HOSTILE_MATCH", "HOSTILE_DO", "HOSTILE_DIR", "HOSTILE_AFTER"})
        qunsetenv(knob);
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
    qputenv("MIRAVO_FFMPEG",
            (QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/racing_ffmpeg/racing-ffmpeg.sh")
                .toLocal8Bit());
    TaskFiles::lookOverride = nullptr;
    OutputFolder::writeFault = nullptr;
    for (const QString &mount : std::as_const(m_mounts))
        ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
    m_mounts.clear();
    // Nothing of a task may stay in the temporary folder.
    QCOMPARE(entries(m_root.filePath("tmp")), QStringList());
}

AVS_Task TestTaskFiles::avsTask(const QString &outDir, const std::string &name) const
{
    AVS_Task task;
    task.setName(name);
    task.setUrl(m_tone.toStdString());
    task.mediaType = TaskMediaType::Audio;
    task.outSuffix = "wav";
    task.inTimeMs = 0;
    task.outTimeMs = 300;
    task.outDir = outDir.toStdString();
    task.modelTypes = {Vocals};
    task.set_stateWaiting();
    return task;
}

SR_Task TestTaskFiles::srTask(const QString &input, const QString &outDir,
                              const QString &suffix) const
{
    SR_Task task;
    task.mediaType = suffix == "mp4" ? TaskMediaType::Video : TaskMediaType::Image;
    task.url = input.toStdString();
    task.name = "name";
    task.outSuffix = suffix.toStdString();
    task.outDir = outDir.toStdString();
    task.inTimeMs = 0;
    task.outTimeMs = 400;
    task.modelDir = m_models;
    task.modelName = "realesrgan-x4plus";
    task.set_stateWaiting();
    return task;
}

void TestTaskFiles::runAvs(AVS_Task &task, FakeLoader *loader) const
{
    AVS_QTLoaderFile decoder;
    AVS_MDXNet_ONNX_Strategy engine(nullptr,
                                    loader ? static_cast<AVS_LoaderFile *>(loader) : &decoder);
    QVERIFY(engine.loadOxxnModel_Vocals(m_model.toStdString()));
    QVERIFY(engine.loadOxxnModel_Instrumental(m_model.toStdString()));
    engine.processTask(task);
}

void TestTaskFiles::runSr(SR_Task &task) const
{
    SR_ESRGAN_ncnn_Strategy engine;
    engine.processTask(task);
}

void TestTaskFiles::engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("separation") << "avs";
    QTest::newRow("upscaling") << "sr";
}

TaskBasis &TestTaskFiles::run(const QString &engine, AVS_Task &avs, SR_Task &sr,
                              FakeLoader *loader) const
{
    if (engine == "avs") {
        runAvs(avs, loader);
        return avs;
    }
    runSr(sr);
    return sr;
}

QString TestTaskFiles::folderOnFullDisk()
{
    if (!privateMounts)
        return {};
    const QString disk = m_root.filePath(QString("disk%1").arg(m_case));
    if (!QDir().mkpath(disk) || ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs",
                                        MS_NOSUID | MS_NODEV, "size=256k") != 0)
        return {};
    m_mounts << disk;
    const QString folder = disk + "/out";
    QFile fill(disk + "/fill");
    if (!QDir().mkpath(folder) || !fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray block(4096, 'x');
    while (fill.write(block) == block.size()) {
    }
    while (fill.write("x", 1) == 1) {
    }
    return folder;
}

QStringList TestTaskFiles::entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Another program writes the name the engine would take just before ffmpeg runs: ffmpeg then
// refuses to overwrite it. The file survives; the result takes the next free name.
void TestTaskFiles::racingWriterKeepsForeignFile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("placed");
    QTest::newRow("separation") << "avs"
                                << "song_Vocals.wav"
                                << "song_Vocals_1.wav";
    QTest::newRow("upscaling") << "sr"
                               << "name.mp4"
                               << "name_1.mp4";
}

void TestTaskFiles::racingWriterKeepsForeignFile()
{
    QFETCH(QString, engine);
    QFETCH(QString, taken);
    QFETCH(QString, placed);

    const QString foreign = m_out + "/" + taken;
    qputenv("RACING_FFMPEG_FOREIGN", foreign.toLocal8Bit());
    // For the upscaler the race happens at the reassembly, after the cut has run.
    qputenv("RACING_FFMPEG_AFTER", engine == "avs" ? "" : "0:v:0");
    AVS_Task avs = avsTask(m_out);
    SR_Task sr = srTask(m_video, m_out, "mp4");
    TaskBasis &task = run(engine, avs, sr);
    const std::vector<std::string> files = task.getOutFiles();
    QVERIFY2(task.getState() == TaskState::Finished, task.getOutInfo().c_str());
    QFile kept(foreign);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("foreign\n"));
    QCOMPARE(files, std::vector<std::string>{(m_out + "/" + placed).toStdString()});
    QVERIFY(QFileInfo(m_out + "/" + placed).size() > 0);
    QCOMPARE(entries(m_out), (QStringList{taken, placed}));
}

// Two tasks with one output name at the same time, each in an engine of its own: both end
// with their own file.
void TestTaskFiles::sameNameAtOnce_data()
{
    engineRows();
}

void TestTaskFiles::sameNameAtOnce()
{
    QFETCH(QString, engine);
    // Both pick their names before either has written.
    qputenv("RACING_FFMPEG_SLEEP", "0.5");

    std::vector<std::string> files[2];
    int states[2] = {0, 0};
    const size_t lengths[2] = {8000, 6000};
    const QString inputs[2] = {
        m_video, TestFixtures::makeVideo(m_root.path(), "small.mp4", 0.4, true, "16x10")};
    const QString sizes[2] = {"128x72", "64x40"};
    std::vector<QThread *> threads;
    for (int i = 0; i < 2; ++i) {
        threads.push_back(QThread::create([&, i] {
            if (engine == "avs") {
                // Each file must hold its own task's stem: they differ in length.
                FakeLoader loader;
                loader.channels = {tone(lengths[i], 440, 0.5), tone(lengths[i], 440, 0.5)};
                AVS_Task task = avsTask(m_out);
                runAvs(task, &loader);
                files[i] = task.getOutFiles();
                states[i] = task.getState();
            } else {
                SR_Task task = srTask(inputs[i], m_out, "mp4");
                runSr(task);
                files[i] = task.getOutFiles();
                states[i] = task.getState();
            }
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(states[i], int(TaskState::Finished));
        QCOMPARE(files[i].size(), size_t(1));
    }
    QVERIFY(files[0] != files[1]);
    QCOMPARE(entries(m_out).size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString path = QString::fromStdString(files[i][0]);
        if (engine == "avs") {
            Channels written;
            QVERIFY(readWav(path, written));
            QCOMPARE(written[0].size(), lengths[i]);
        } else {
            QVERIFY2(TestFixtures::describeMedia(path).contains(sizes[i]),
                     qPrintable(TestFixtures::describeMedia(path)));
        }
    }
}

// A folder problem ends the task at once: nothing decoded, no child run, nothing written, and
// the text names the folder.
void TestTaskFiles::outputFolderAtStart_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    const QStringList kinds{"empty", "relative", "missing", "read-only", "file"};
    const QStringList texts{"错误!没有设置输出文件夹", "错误!输出文件夹不是完整路径: %1",
                            "错误!输出文件夹不存在: %1", "错误!无法写入输出文件夹: %1",
                            "错误!输出文件夹不是文件夹: %1"};
    for (const QString engine : {"avs", "sr"}) {
        for (int i = 0; i < kinds.size(); ++i)
            QTest::addRow("%s %s", qPrintable(engine), qPrintable(kinds[i]))
                << engine << kinds[i] << texts[i];
    }
}

void TestTaskFiles::outputFolderAtStart()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, text);

    QString dir;
    if (kind == "relative") {
        dir = "relative-out";
    } else if (kind == "missing") {
        dir = m_out + "/missing";
    } else if (kind == "read-only") {
        dir = m_out + "/locked";
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    } else if (kind == "file") {
        dir = m_out + "/plain";
        QFile file(dir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = entries(QDir::currentPath());
    // Any ffmpeg call would leave a trace here.
    qputenv("RACING_FFMPEG_FOREIGN", (m_out + "/ffmpeg-ran").toLocal8Bit());

    FakeLoader loader;
    loader.channels = {tone(4000, 440, 0.5), tone(4000, 440, 0.5)};
    AVS_Task avs = avsTask(dir);
    SR_Task sr = srTask(m_video, dir, "mp4");
    TaskBasis &task = run(engine, avs, sr, &loader);
    if (kind == "read-only")
        ::chmod(QFile::encodeName(dir).constData(), 0755);

    QCOMPARE(task.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(task.getOutInfo()), text.contains("%1") ? text.arg(dir) : text);
    QCOMPARE(loader.calls, 0);
    QVERIFY(!QFile::exists(m_out + "/ffmpeg-ran"));
    QCOMPARE(entries(QDir::currentPath()), before);
    if (kind == "read-only")
        QCOMPARE(entries(dir), QStringList());
    for (const char *stray : {"/song_Vocals.wav", "/name.mp4"})
        QVERIFY(!QFile::exists(stray));
}

// A temporary folder that cannot take files ends the task at once, with the folder named.
void TestTaskFiles::temporaryFolderAtStart_data()
{
    engineRows();
}

void TestTaskFiles::temporaryFolderAtStart()
{
    QFETCH(QString, engine);
    // A file where the folder should be (root could write into a read-only folder).
    const QString blocked = m_root.filePath("tmp-file");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("TMPDIR", blocked.toLocal8Bit());
    qputenv("RACING_FFMPEG_FOREIGN", (m_out + "/ffmpeg-ran").toLocal8Bit());
    FakeLoader loader;
    loader.channels = {tone(4000, 440, 0.5), tone(4000, 440, 0.5)};
    AVS_Task avs = avsTask(m_out);
    SR_Task sr = srTask(m_video, m_out, "mp4");
    TaskBasis &task = run(engine, avs, sr, &loader);
    qputenv("TMPDIR", m_root.filePath("tmp").toLocal8Bit());

    QCOMPARE(task.getState(), int(TaskState::Error));
    const QString info = QString::fromStdString(task.getOutInfo());
    QVERIFY2(info.startsWith("错误!无法写入临时文件夹: " + blocked), qPrintable(info));
    QCOMPARE(loader.calls, 0);
    QVERIFY(!QFile::exists(m_out + "/ffmpeg-ran"));
    QCOMPARE(entries(m_out), QStringList());
}

// 80 CJK characters are 240 bytes: with the tag and the extension the name exceeds 255 bytes.
// The stem is cut at a character boundary; the tag and the extension stay.
void TestTaskFiles::longNameIsShortened()
{
    const QString longName(80, QChar(0x6B4C));
    AVS_Task task = avsTask(m_out, longName.toStdString());
    runAvs(task);
    QCOMPARE(task.getState(), int(TaskState::Finished));
    QCOMPARE(task.getOutFiles().size(), size_t(1));
    const QString file = QFileInfo(QString::fromStdString(task.getOutFiles()[0])).fileName();
    QVERIFY(file.endsWith("_Vocals.wav"));
    QVERIFY(longName.startsWith(file.chopped(int(strlen("_Vocals.wav")))));
    QVERIFY(file.toUtf8().size() <= 255);

    // A second run of the same name gets a counter within the limit too.
    AVS_Task again = avsTask(m_out, longName.toStdString());
    runAvs(again);
    QCOMPARE(again.getState(), int(TaskState::Finished));
    const QString second = QFileInfo(QString::fromStdString(again.getOutFiles()[0])).fileName();
    QVERIFY(second.endsWith("_Vocals_1.wav"));
    QVERIFY(second.toUtf8().size() <= 255);
}

// A folder whose entries cannot be looked at (root can search any folder, so through the
// seam): the task ends in Error with the naming text instead of counting names for ever.
void TestTaskFiles::unsearchableFolderEndsTheTask_data()
{
    engineRows();
}

void TestTaskFiles::unsearchableFolderEndsTheTask()
{
    QFETCH(QString, engine);
    TaskFiles::lookOverride = [](const std::string &, int *error) {
        if (error)
            *error = EACCES;
        return TaskFiles::Failed;
    };
    AVS_Task avs = avsTask(m_out);
    SR_Task sr = srTask(TestFixtures::makeImage(m_root.path(), "in.png", 8, 8), m_out, "png");
    TaskBasis &task = run(engine, avs, sr);
    const QString info = QString::fromStdString(task.getOutInfo());
    QCOMPARE(task.getState(), int(TaskState::Error));
    QVERIFY2(info.startsWith("错误!无法为输出文件命名: " + m_out + "/"), qPrintable(info));
    QCOMPARE(entries(m_out), QStringList());
}

// The output folder fails while the task runs: its disk fills up, it is moved or removed, or it
// turns read-only. The text names the cause and the folder, and the work folder is gone from
// the folder wherever it is now. "through" is the stand-in (ffmpeg or the upscaler) that does
// it to the folder, the write seam, or a real full tmpfs.
void TestTaskFiles::outputFolderFailsDuringTheRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("through");
    QTest::addColumn<QString>("fault");

    const QList<QStringList> rows{
        {"avs", "wav", "ffmpeg", "full"},    {"avs", "wav", "tmpfs", "full"},
        {"avs", "wav", "ffmpeg", "move"},    {"avs", "wav", "ffmpeg", "move-after"},
        {"avs", "wav", "ffmpeg", "remove"},  {"avs", "wav", "ffmpeg", "lock"},
        {"sr", "mp4", "ffmpeg", "full"},     {"sr", "mp4", "tmpfs", "full"},
        {"sr", "png", "seam", "full"},       {"sr", "jpg", "seam", "full"},
        {"sr", "png", "tmpfs", "full"},      {"sr", "jpg", "tmpfs", "full"},
        {"sr", "mp4", "upscaler", "move"},   {"sr", "mp4", "ffmpeg", "move-after"},
        {"sr", "png", "upscaler", "move"},   {"sr", "mp4", "upscaler", "remove"},
        {"sr", "jpg", "upscaler", "remove"}, {"sr", "mp4", "upscaler", "lock"},
        {"sr", "png", "upscaler", "lock"},
    };
    for (const QStringList &row : rows)
        QTest::addRow("%s %s, %s through %s", qPrintable(row[0]), qPrintable(row[1]),
                      qPrintable(row[3]), qPrintable(row[2]))
            << row[0] << row[1] << row[2] << row[3];
}

void TestTaskFiles::outputFolderFailsDuringTheRun()
{
    QFETCH(QString, engine);
    QFETCH(QString, suffix);
    QFETCH(QString, through);
    QFETCH(QString, fault);

    QString dir = m_out;
    if (through == "tmpfs") {
        dir = folderOnFullDisk();
        if (dir.isEmpty())
            QSKIP("no tmpfs can be mounted here");
    }
    QString action = fault;
    if (fault.endsWith("-after")) {
        action.chop(int(strlen("-after")));
        qputenv("HOSTILE_AFTER", "1");
    }
    const QByteArray standIn =
        (QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/hostile_folder/hostile-folder.sh")
            .toLocal8Bit();
    qputenv("HOSTILE_DIR", dir.toLocal8Bit());
    qputenv("HOSTILE_DO", action.toLocal8Bit());
    if (through == "ffmpeg") {
        // Only the call that writes into the folder meets the trouble.
        qputenv("HOSTILE_REAL", TestFixtures::ffmpegPath().toLocal8Bit());
        qputenv("HOSTILE_MATCH", (dir + "/").toLocal8Bit());
        qputenv("MIRAVO_FFMPEG", standIn);
    } else if (through == "upscaler") {
        qputenv("HOSTILE_REAL", TestFixtures::fakeUpscalerPath().toLocal8Bit());
        qputenv("MIRAVO_UPSCALER", standIn);
    } else if (through == "seam") {
        OutputFolder::writeFault = [](const QString &) { return ENOSPC; };
    }

    AVS_Task avs = avsTask(dir);
    const QString input =
        suffix == "mp4" ? m_video : TestFixtures::makeImage(m_root.path(), "in.png", 8, 8);
    SR_Task sr = srTask(input, dir, suffix);
    TaskBasis &task = run(engine, avs, sr);
    if (action == "lock")
        ::chmod(QFile::encodeName(dir).constData(), 0755);

    const QString headline = engine == "avs" ? "错误!输出文件保存失败, " : "错误!最后处理失败, ";
    const QString cause = action == "full"   ? "输出文件夹所在的磁盘已满: "
                          : action == "lock" ? "输出文件夹已不能写入: "
                                             : "输出文件夹在处理中被移走或删除: ";
    QCOMPARE(task.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(task.getOutInfo()), headline + cause + dir);
    QVERIFY(task.getOutFiles().empty());
    if (action == "move" || action == "remove")
        QVERIFY(!QFileInfo::exists(dir));
    // Anyone but root needs write permission on a folder to remove the emptied work folder
    // from it: a folder made read-only keeps that one.
    if (action != "remove" && (action != "lock" || ::geteuid() == 0))
        QCOMPARE(entries(action == "move" ? dir + ".moved" : dir), QStringList());
}

// A FIFO never delivers end of file to a reader nobody writes for: probes, loader and engines
// refuse it without opening it.
void TestTaskFiles::fifoInputIsRefused()
{
    const QString fifo = m_root.filePath("pipe.wav");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    QElapsedTimer clock;
    clock.start();

    AVS_Task probed;
    QVERIFY(!AVS_Task_QTtool::if_hasVideo(probed, QUrl::fromLocalFile(fifo)));
    SR_Task srProbed;
    QVERIFY(!AVS_Task_QTtool::SR_if_hasVideo(srProbed, QUrl::fromLocalFile(fifo)));

    AVS_QTLoaderFile loader;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, loader.loadFile(fifo.toStdString(), 0, 1000));

    const QString text = QString("错误!输入不是普通文件: %1").arg(fifo);
    AVS_Task task = avsTask(m_out);
    task.setUrl(fifo.toStdString());
    runAvs(task);
    QCOMPARE(task.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(task.getOutInfo()), text);

    SR_Task video = srTask(fifo, m_out, "mp4");
    runSr(video);
    QCOMPARE(video.getState(), int(TaskState::Error));
    QCOMPARE(QString::fromStdString(video.getOutInfo()), text);

    // Well below the probes' own time limits (15 s and more), which a blocked open runs into.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QFile::remove(fifo);
}

void TestTaskFiles::textsFollowTheCatalogue()
{
    QTranslator english;
    QVERIFY(english.load(":/i18n/translations/MIRAVO_es_US.qm"));
    QCoreApplication::installTranslator(&english);
    AVS_Task task = avsTask(m_out + "/missing");
    runAvs(task);
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(QString::fromStdString(task.getOutInfo()),
             "Error! The output folder does not exist: " + m_out + "/missing");
}

// An editor holds the record's lock while it writes: the engine waits for it, then works on
// what the editor wrote.
void TestTaskFiles::inputsAreReadUnderTheLock_data()
{
    engineRows();
}

void TestTaskFiles::inputsAreReadUnderTheLock()
{
    QFETCH(QString, engine);
    FakeLoader loader;
    loader.channels = {tone(4000, 440, 0.5), tone(4000, 440, 0.5)};
    AVS_Task avs = avsTask(m_out);
    SR_Task sr = srTask(TestFixtures::makeImage(m_root.path(), "in.png", 8, 8), m_out, "png");
    TaskBasis &task = engine == "avs" ? static_cast<TaskBasis &>(avs) : sr;

    auto editing = std::make_unique<std::unique_lock<std::mutex>>(task.lockInputs());
    QThread *thread = QThread::create([&] { run(engine, avs, sr, &loader); });
    thread->start();
    QTest::qWait(300);
    QCOMPARE(entries(m_out), QStringList()); // nothing started on the old inputs
    QCOMPARE(loader.calls, 0);
    task.setName("edited");
    editing.reset();
    QVERIFY(thread->wait(60000));
    delete thread;

    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString file = QFileInfo(QString::fromStdString(task.getOutFiles().at(0))).fileName();
    QVERIFY2(file.startsWith("edited"), qPrintable(file));
}

int main(int argc, char *argv[])
{
    // Before any thread starts: a mount namespace with private mounts, where a test may mount a
    // full disk. Without the right to (not root, or a container that forbids it) the rows that
    // need one are skipped.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    TestTaskFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_taskfiles.moc"
