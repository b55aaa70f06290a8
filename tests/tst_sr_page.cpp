#include "BoxCatcher.h"
#include "EncoderTrial.h"
#include "Globals.h"
#include "QProgressIndicator.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "SR_TaskCustomItem.h"
#include "SR_TaskListUI_main.h"
#include "SR_TaskQListWidget.h"
#include "TestFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <atomic>

namespace {

QString stateLetters(const SR_TaskList &tasks)
{
    QString letters;
    for (const auto &task : tasks)
        letters += QLatin1Char(TestFixtures::stateLetter(task->getState()));
    return letters;
}

// Each task through an engine of its own with this upscaler, four at a time, with stop flags
// that stay clear.
void runEngines(std::vector<SR_Task> &tasks, const QString &upscaler)
{
    std::atomic<size_t> next{0};
    QList<QThread *> threads;
    for (int i = 0; i < 4; ++i) {
        threads << QThread::create([&] {
            for (size_t at = next++; at < tasks.size(); at = next++) {
                SR_ESRGAN_ncnn_Strategy engine;
                engine.exePath = upscaler;
                std::atomic<bool> stop{false};
                engine.stopFlag = &stop;
                try {
                    engine.processTask(tasks[at]);
                } catch (const std::exception &e) {
                    tasks[at].set_stateError();
                    tasks[at].setOutInfo(e.what());
                }
            }
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
}

void drop(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    // A drop reaches a widget only after its drag has entered it.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The super-resolution page driven through its widgets, with real ffmpeg and the stand-in
// upscaler.
class TestSrPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dropAddsFilesAndListsTheRefused();
    void modelCheckMarksTasksWithoutTheirModel();
    void startRunsTasksToTheOutputFolder();
    void startDuringARunOnlyChecksModels();
    void outputFolderIsMadeOrRefused();
    void startAsksTheEncoder_data();
    void startAsksTheEncoder();
    void closeDuringTheEncoderTrial();
    void startJudgesWhatTheEngineRefuses_data();
    void startJudgesWhatTheEngineRefuses();
    void passedTasksAreWrittenAtTheJudgedSize();
    void encoderQuestionOncePerSizeAndStop();

private:
    QString makeImage(const QString &name, int width = 32, int height = 18)
    {
        return TestFixtures::makeImage(m_root->path(), name, width, height);
    }
    void addFiles(SR_TaskListUI_main &page, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        drop(&page, urls);
    }

    // A 0.3 s H.264 clip of this stored size, with the output options given (pixel shape and
    // format), turned by its display matrix; empty when ffmpeg failed.
    QString makeClip(const QString &size, const QString &options, int turn)
    {
        const QString clip = m_root->filePath("clip.mp4");
        if (!TestFixtures::runFfmpeg(
                QStringList{"-f", "lavfi", "-i",
                            "testsrc2=size=" + size + ":rate=10:duration=0.3"} +
                options.split(' ') + QStringList{"-c:v", "libx264", clip}))
            return {};
        return turn == 0 || TestFixtures::turnVideo(clip, turn) ? clip : QString();
    }
    // The clip once for each video extension, as the probe found it.
    void addForEveryExtension(SR_TaskListUI_main &page, const QString &clip)
    {
        addFiles(page, {clip});
        QCOMPARE(page.tasks.size(), size_t(1));
        for (qsizetype i = 1; i < videoExtensions.size(); ++i)
            page.tasks.push_back(std::make_shared<SR_Task>(*page.tasks.front()));
        for (qsizetype i = 0; i < videoExtensions.size(); ++i)
            page.tasks[size_t(i)]->outSuffix = videoExtensions[i].toStdString();
        page.list()->reloadData();
    }

    const QStringList videoExtensions{"mpg",  "mpeg", "vob", "mp4",  "m4v", "mov",
                                      "mkv",  "nut",  "ts",  "m2ts", "mts", "avi",
                                      "webm", "flv",  "wmv", "asf",  "ogg", "ogv"};
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_models;
    QString m_out;
    QString m_log;
};

void TestSrPage::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_models = TestFixtures::makeFakeUpscalerModel(m_root->filePath("models"), "m");
    m_out = m_root->filePath("out");
    QVERIFY(QDir().mkpath(m_out));
    m_log = m_root->filePath("upscaler.log");
    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    settings.setValue(QSettings_KEY_SR_model_save_path, m_models);
    settings.setValue(QSettings_KEY_SR01_selection_model_name, "m");
    settings.setValue("sr_info/sr_outpath", m_out);
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
    qputenv("MIRAVO_FAKE_UPSCALER_LOG", m_log.toLocal8Bit());
}

void TestSrPage::cleanup()
{
    for (const char *name :
         {"MIRAVO_FAKE_UPSCALER_DELAY_MS", "MIRAVO_FAKE_UPSCALER_HANG", "MIRAVO_FAKE_UPSCALER_LOG"})
        qunsetenv(name);
    QSettings().clear();
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
    m_root.reset();
}

void TestSrPage::dropAddsFilesAndListsTheRefused()
{
    const QString image = makeImage("pic.png");
    const QString video = TestFixtures::makeVideo(m_root->path(), "clip.mp4", 1.0);
    const QString text = m_root->filePath("notes.txt");
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const QString folder = m_root->filePath("folder");
    QVERIFY(QDir().mkpath(folder));
    // A TGA the image loader does not read is a picture; sound with a cover picture is refused.
    const QString tga = TestFixtures::makePicture(m_root->path(), "tga rle");
    // A "%" in a name is no pattern for ffmpeg's picture reader.
    const QString percent =
        TestFixtures::makePercentNamed(m_root->path(), TestFixtures::percentNames().first());
    QVERIFY(!percent.isEmpty());
    const QString cover = m_root->filePath("cover.mp3");
    QVERIFY(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", image, "-map",
                                     "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v",
                                     "attached_pic", cover}));

    SR_TaskListUI_main page;
    page.show();
    QVERIFY(page.findChild<QWidget *>("Drag_ui_widget")->isVisible());
    QVERIFY(!page.findChild<SR_TaskQListWidget *>("listWidget")->isVisible());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(image)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    QVERIFY(enter.isAccepted());

    BoxCatcher catcher;
    drop(&page, {QUrl::fromLocalFile(image), QUrl::fromLocalFile(video), QUrl::fromLocalFile(tga),
                 QUrl::fromLocalFile(cover), QUrl::fromLocalFile(text), QUrl::fromLocalFile(folder),
                 QUrl("https://example.com/pic.png"), QUrl::fromLocalFile(percent)});

    QCOMPARE(page.tasks.size(), size_t(4));
    QCOMPARE(page.tasks[0]->mediaType, int(TaskMediaType::Image));
    QCOMPARE(page.tasks[1]->mediaType, int(TaskMediaType::Video));
    QCOMPARE(page.tasks[1]->modelName, QString("m"));
    QCOMPARE(page.tasks[2]->mediaType, int(TaskMediaType::Image));
    QCOMPARE(page.tasks[3]->mediaType, int(TaskMediaType::Image));
    QCOMPARE(page.tasks[3]->getUrl(), percent.toStdString());
    QCOMPARE(page.findChild<SR_TaskQListWidget *>("listWidget")->count(), 4);
    QCOMPARE(page.findChild<SR_TaskQListWidget *>("listWidget")->currentRow(), 3);
    QCOMPARE(catcher.texts(), QStringList{cover + "\n" + text + "\n" + folder + "\n"});
    QVERIFY(!page.findChild<QWidget *>("Drag_ui_widget")->isVisible());
    QVERIFY(page.findChild<SR_TaskQListWidget *>("listWidget")->isVisible());

    // A drop on the list reaches the page.
    auto *list = page.findChild<SR_TaskQListWidget *>("listWidget");
    drop(list->viewport(), {QUrl::fromLocalFile(image)});
    QCOMPARE(page.tasks.size(), size_t(5));
    QCOMPARE(list->currentRow(), 4);

    // Only non-local URLs: nothing added, no box.
    drop(&page, {QUrl("https://example.com/other.png")});
    QCOMPARE(page.tasks.size(), size_t(5));
    QCOMPARE(catcher.boxes.size(), 1);
}

void TestSrPage::modelCheckMarksTasksWithoutTheirModel()
{
    SR_TaskListUI_main page;
    addFiles(page, {makeImage("a.png"), makeImage("b.png")});
    QCOMPARE(page.tasks.size(), size_t(2));
    page.tasks[0]->modelName = "missing";
    QSignalSpy toSettings(&page, &SR_TaskListUI_main::toSettingSpanelQtWidgetsClass_SR_WIN_Sig);

    {
        // The box's one button, "去设置", leads to the settings.
        BoxCatcher catcher;
        page.findChild<QPushButton *>("runpushButton")->click();
        QCOMPARE(catcher.texts(), QStringList{"错误!模型文件未设置好,不能进行继续.\n"
                                              "需要去设置模型文件路径,然后重新添加文件."});
        QCOMPARE(catcher.boxes.first().icon, QMessageBox::Warning);
    }
    QCOMPARE(toSettings.count(), 1);
    QVERIFY(!page.isRunning());
    QCOMPARE(stateLetters(page.tasks), QString("EW"));
    QCOMPARE(page.tasks[0]->getOutInfo(), std::string("模型文件没有找到"));

    // The second Start passes the failed task over and runs the other.
    BoxCatcher none;
    page.findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 20000);
    QCOMPARE(stateLetters(page.tasks), QString("EF"));
    QVERIFY(none.boxes.isEmpty());
    QVERIFY(QFile::exists(QDir(m_out).filePath("b.png")));
    QVERIFY(!QFile::exists(QDir(m_out).filePath("a.png")));
}

void TestSrPage::startRunsTasksToTheOutputFolder()
{
    SR_TaskListUI_main page;
    // An empty page starts and completes at once.
    page.findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY(!page.isRunning());

    const QString clip = TestFixtures::makeVideo(m_root->path(), "clip.mp4", 1.0);
    addFiles(page, {makeImage("still.png", 40, 20), clip, clip, clip, clip});
    // An extension ffmpeg cannot write is refused at Start, before any work, and so is a
    // picture larger than the extension's encoder takes once upscaled (x4 here), and an empty
    // range.
    page.tasks[2]->outSuffix = "rmvb";
    page.tasks[3]->outSuffix = "avi";
    page.tasks[3]->mediaSize = QSize(2100, 1200);
    page.tasks[4]->inTimeMs = page.tasks[4]->outTimeMs;
    page.findChild<QPushButton *>("runpushButton")->click();
    QVERIFY(page.isRunning());
    QCOMPARE(page.tasks[2]->getOutInfo(), std::string("错误!不能写出扩展名为“rmvb”的文件"));
    QCOMPARE(QString::fromStdString(page.tasks[3]->getOutInfo()),
             QString("错误!无法写出视频, 放大后的画面 8400x4800 超出了 .avi "
                     "文件能写入的最大尺寸 8191x8191"));
    QCOMPARE(QString::fromStdString(page.tasks[4]->getOutInfo()),
             QString("错误!开始时间必须早于结束时间"));
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 60000);
    QCOMPARE(stateLetters(page.tasks), QString("FFEEE"));

    const QString picture = QDir(m_out).filePath("still.png");
    QCOMPARE(page.tasks[0]->getOutFiles(), std::vector<std::string>{picture.toStdString()});
    QCOMPARE(QImage(picture).size(), QSize(160, 80));

    const QString video = QDir(m_out).filePath("clip.mp4");
    QCOMPARE(page.tasks[1]->getOutFiles(), std::vector<std::string>{video.toStdString()});
    const QString description = TestFixtures::describeMedia(video);
    QVERIFY2(description.contains(" 256x144"), qPrintable(description));
    QVERIFY2(description.contains(" 30 fps"), qPrintable(description));
    QVERIFY2(description.contains("Audio:"), qPrintable(description));
    QVERIFY(qAbs(TestFixtures::describedFrameCount(description) - 30) <= 1);

    const auto *row = page.findChild<SR_TaskQListWidget *>("listWidget")->rowWidget(1);
    QCOMPARE(row->findChild<QLabel *>("state_label")->text(), QString("完成"));
}

void TestSrPage::startDuringARunOnlyChecksModels()
{
    qputenv("MIRAVO_FAKE_UPSCALER_DELAY_MS", "200");
    SR_TaskListUI_main page;
    addFiles(page, {makeImage("a.png"), makeImage("b.png"), makeImage("c.png")});
    auto *run = page.findChild<QPushButton *>("runpushButton");
    run->click();
    QTRY_COMPARE(page.tasks[0]->getState(), int(TaskState::Start));
    {
        const auto lock = page.tasks[2]->lockInputs();
        page.tasks[2]->modelName = "missing";
    }
    BoxCatcher catcher;
    run->click();
    QCOMPARE(catcher.boxes.size(), 1);
    QVERIFY(page.isRunning());
    QCOMPARE(page.tasks[0]->getState(), int(TaskState::Start));
    QCOMPARE(page.tasks[2]->getState(), int(TaskState::Error));
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 20000);
    QCOMPARE(stateLetters(page.tasks), QString("FFE"));
}

void TestSrPage::outputFolderIsMadeOrRefused()
{
    SR_TaskListUI_main page;
    addFiles(page, {makeImage("a.png")});
    auto *run = page.findChild<QPushButton *>("runpushButton");

    // Removed since it was chosen: made again at Start.
    QVERIFY(QDir(m_out).removeRecursively());
    run->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 20000);
    QVERIFY(QFile::exists(QDir(m_out).filePath("a.png")));

    // A file where the folder should be: one warning, no run.
    QVERIFY(QDir(m_out).removeRecursively());
    QFile blocker(m_out);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page.findChild<SR_TaskQListWidget *>("listWidget")->setCurrentRow(0);
    page.findChild<SR_TaskQListWidget *>("listWidget")->resetObj(0);
    BoxCatcher catcher;
    run->click();
    QCOMPARE(catcher.texts(), QStringList{"输出文件夹不能写入:\n" + m_out});
    QVERIFY(!page.isRunning());
    QCOMPARE(page.tasks[0]->getState(), int(TaskState::Waiting));
}

void TestSrPage::startAsksTheEncoder_data()
{
    QTest::addColumn<QString>("source"); // the clip's pixel format and colour options
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("size"); // upscaled x4
    QTest::addColumn<QString>("refusal");

    const QString deep = "-pix_fmt yuv420p10le";
    const QString plain = "-pix_fmt yuv420p";
    const QString pq = plain + " -color_primaries bt2020 -color_trc smpte2084";
    const auto refused = [](const QString &size, const QString &suffix) {
        return "错误!无法写出视频, 放大后的画面 " + size + " 是 ." + suffix +
               " 文件的编码器不能写入的尺寸";
    };
    // A deep source gets HEVC, which refuses some thin shapes within its limits.
    QTest::newRow("deep, mp4, 8192x16")
        << deep << "mp4" << QSize(2048, 4) << refused("8192x16", "mp4");
    QTest::newRow("deep, mp4, 16x8192")
        << deep << "mp4" << QSize(4, 2048) << refused("16x8192", "mp4");
    QTest::newRow("deep, mkv, 8192x16")
        << deep << "mkv" << QSize(2048, 4) << refused("8192x16", "mkv");
    QTest::newRow("deep, mov, 16x8192")
        << deep << "mov" << QSize(4, 2048) << refused("16x8192", "mov");
    // 8 bits with a PQ transfer are written deep too.
    QTest::newRow("PQ, mp4, 8192x16") << pq << "mp4" << QSize(2048, 4) << refused("8192x16", "mp4");
    QTest::newRow("deep, mp4, 8192x32") << deep << "mp4" << QSize(2048, 8) << QString();
    QTest::newRow("deep, mp4, 4096x16") << deep << "mp4" << QSize(1024, 4) << QString();
    // An 8-bit source gets H.264: its own limits count, not HEVC's.
    QTest::newRow("8-bit, mp4, 8192x16") << plain << "mp4" << QSize(2048, 4) << QString();
    QTest::newRow("8-bit, mp4, 16400x64")
        << plain << "mp4" << QSize(4100, 16)
        << "错误!无法写出视频, 放大后的画面 16400x64 超出了 .mp4 文件能写入的最大尺寸 16384x16384";
}

// Start refuses a picture that the encoder of the task's extension, for its source's depth,
// does not write once upscaled, before any upscaling; one it writes runs.
void TestSrPage::startAsksTheEncoder()
{
    QFETCH(QString, source);
    QFETCH(QString, suffix);
    QFETCH(QSize, size);
    QFETCH(QString, refusal);

    const QString clip = m_root->filePath("clip.mkv");
    QVERIFY(TestFixtures::runFfmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=10:duration=0.3"} +
        source.split(' ') + QStringList{"-c:v", "libx264", clip}));
    SR_TaskListUI_main page;
    addFiles(page, {clip});
    QCOMPARE(page.tasks.size(), size_t(1));
    SR_Task &task = *page.tasks[0];
    task.outSuffix = suffix.toStdString();
    task.mediaSize = size;

    page.findChild<QPushButton *>("runpushButton")->click();
    if (!refusal.isEmpty()) {
        QCOMPARE(task.getState(), int(TaskState::Error));
        QCOMPARE(QString::fromStdString(task.getOutInfo()), refusal);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 20000);
        QVERIFY(!QFile::exists(m_log));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 60000);
    QCOMPARE(QString::fromStdString(task.getOutInfo()), QString());
    QCOMPARE(task.getState(), int(TaskState::Finished));
    QVERIFY(QFile::exists(m_log));
}

// Closing the window while Start waits for an encoder's trial ends the trial, and nothing runs.
void TestSrPage::closeDuringTheEncoderTrial()
{
    SR_TaskListUI_main page;
    page.show();
    addFiles(page, {TestFixtures::makeVideo(m_root->path(), "clip.mp4", 0.5)});
    QCOMPARE(page.tasks.size(), size_t(1));
    const QString pids = m_root->filePath("pids");
    qputenv("MIRAVO_FFMPEG", TestFixtures::makeScript(m_root->path(), "hanging-ffmpeg",
                                                      "echo $$ >> '" + pids + "'\nexec sleep 600")
                                 .toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("MIRAVO_FFMPEG"); });
    QTimer whenTrialRuns;
    connect(&whenTrialRuns, &QTimer::timeout, &page, [&] {
        QFile file(pids);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            whenTrialRuns.stop();
            page.close();
        }
    });
    whenTrialRuns.start(20);

    page.findChild<QPushButton *>("runpushButton")->click();
    QVERIFY(!whenTrialRuns.isActive());
    QVERIFY(!page.isRunning());
    QCOMPARE(page.tasks[0]->getState(), int(TaskState::Waiting));
    QFile file(pids);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!TestFixtures::processAlive(file.readAll().trimmed().toLongLong()));
}

void TestSrPage::startJudgesWhatTheEngineRefuses_data()
{
    QTest::addColumn<QString>("size");    // stored
    QTest::addColumn<QString>("options"); // the source's pixel shape and format
    QTest::addColumn<int>("turn");        // degrees clockwise of its display matrix
    QTest::addColumn<QStringList>("refused");

    // Upscaled x4. Shown as 8x2100 with 1:2 pixels: 32x8400, or 32x16800 where the pixels are
    // made square (MPEG-2 names no such display aspect), beyond MPEG-2's 16383.
    const QStringList mpeg{"mpg", "mpeg", "vob"};
    QTest::newRow("2:1 pixels, turned")
        << "2100x8"
        << "-vf setsar=2/1 -pix_fmt yuv420p" << 270 << mpeg + QStringList{"avi"};
    // Shown as 4x2048, 16x8192 upscaled, written deep where the container takes it: HEVC
    // refuses that shape, and MPEG-2 sides that are multiples of 4096.
    QTest::newRow("10-bit, turned")
        << "2048x4"
        << "-pix_fmt yuv420p10le" << 90
        << mpeg + QStringList{"mp4", "m4v", "mov", "mkv", "nut", "ts", "m2ts", "mts", "avi"};
}

// Start refuses, for every video extension, exactly what the engine refuses after the cut (the
// engine given the task alone, asking the encoders itself), with the same size in its text.
// What Start lets through reaches the upscaler, here one that fails at once.
void TestSrPage::startJudgesWhatTheEngineRefuses()
{
    QFETCH(QString, size);
    QFETCH(QString, options);
    QFETCH(int, turn);
    QFETCH(QStringList, refused);

    const QString clip = makeClip(size, options, turn);
    QVERIFY(!clip.isEmpty());
    SR_TaskListUI_main page;
    addForEveryExtension(page, clip);
    if (QTest::currentTestFailed())
        return;

    // Start's verdict stands before the run starts; the run itself is not needed.
    page.findChild<QPushButton *>("runpushButton")->click();
    page.findChild<QPushButton *>("stoppushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 60000);

    const QString atStart = "错误!无法写出视频, ";
    QStringList refusedAtStart;
    QStringList reasons; // Start's, empty where it let the task through
    std::vector<SR_Task> alone;
    for (qsizetype i = 0; i < videoExtensions.size(); ++i) {
        const SR_Task &task = *page.tasks[size_t(i)];
        const QString text = QString::fromStdString(task.getOutInfo());
        const bool refusal = task.getState() == TaskState::Error && text.startsWith(atStart);
        if (refusal)
            refusedAtStart << videoExtensions[i];
        reasons << (refusal ? text.mid(atStart.size()) : QString());
        alone.push_back(task);
        alone.back().set_stateWaiting();
        alone.back().setOutInfo({});
        alone.back().encoderAnswers.reset();
    }
    runEngines(alone, TestFixtures::makeScript(m_root->path(), "failing", "exit 3"));

    for (qsizetype i = 0; i < videoExtensions.size(); ++i) {
        const SR_Task &task = alone[size_t(i)];
        QCOMPARE(task.getState(), int(TaskState::Error));
        QCOMPARE(QString::fromStdString(task.getOutInfo()),
                 "错误!最后处理失败, " +
                     (reasons[i].isEmpty() ? QString("放大程序出错退出,代码 3") : reasons[i]));
    }
    QCOMPARE(refusedAtStart, refused);
}

// What Start lets through is written at the size it judged, and it lets through what the engine
// writes: a source with 3:2 pixels to every video extension, through the page's run.
void TestSrPage::passedTasksAreWrittenAtTheJudgedSize()
{
    const QString clip = makeClip("1024x6", "-vf setsar=3/2 -pix_fmt yuv420p", 0);
    QVERIFY(!clip.isEmpty());
    SR_TaskListUI_main page;
    addForEveryExtension(page, clip);
    if (QTest::currentTestFailed())
        return;
    // Upscaled x4: MPEG-2 makes the pixels square (its encoder refuses sides that are multiples
    // of 4096); H.264 keeps their shape.
    QCOMPARE(SR_TaskListUI_main::writtenPicture(*page.tasks[0]), QSize(6144, 24));
    QCOMPARE(SR_TaskListUI_main::writtenPicture(*page.tasks[3]), QSize(4096, 24));

    page.findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 240000);
    for (qsizetype i = 0; i < videoExtensions.size(); ++i) {
        const SR_Task &task = *page.tasks[size_t(i)];
        const QByteArray where =
            (videoExtensions[i] + ": " + QString::fromStdString(task.getOutInfo())).toUtf8();
        QVERIFY2(task.getState() == TaskState::Finished, where.constData());
        const std::vector<std::string> outputs = task.getOutFiles();
        QVERIFY2(outputs.size() == 1, where.constData());
        const QString description =
            TestFixtures::videoDescription(QString::fromStdString(outputs.front()));
        QVERIFY2(TestFixtures::pictureSize(description) == SR_TaskListUI_main::writtenPicture(task),
                 qPrintable(videoExtensions[i] + ": " + description));
    }
}

// However many rows share a picture size, Start asks the encoder about it once, whatever the
// answer, and the engine takes that answer. While Start asks, the rows say that it checks and
// the spinner turns; Stop ends the question and nothing runs, while the other clicks and keys
// are dropped.
void TestSrPage::encoderQuestionOncePerSizeAndStop()
{
    const QString clip = TestFixtures::makeVideo(m_root->path(), "clip.mp4", 0.3);
    // The trial of an encoder never answers; the rest of ffmpeg's work is done.
    const QString trials = m_root->filePath("trials");
    qputenv("MIRAVO_FFMPEG",
            TestFixtures::makeScript(m_root->path(), "ffmpeg",
                                     "case \"$*\" in *color=c=black*)\n  echo $$ >> '" + trials +
                                         "'\n  exec sleep 600;;\nesac\nexec '" +
                                         TestFixtures::ffmpegPath() + "' \"$@\"")
                .toLocal8Bit());
    const int savedTimeout = EncoderTrial::timeoutMs;
    const auto restore = qScopeGuard([&] {
        qunsetenv("MIRAVO_FFMPEG");
        EncoderTrial::timeoutMs = savedTimeout;
    });
    SR_TaskListUI_main page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    addFiles(page, QStringList(20, clip));
    QCOMPARE(page.tasks.size(), size_t(20));
    const auto trialPids = [&] {
        QFile file(trials);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            return QList<QByteArray>();
        return file.readAll().trimmed().split('\n');
    };
    auto *list = page.findChild<SR_TaskQListWidget *>("listWidget");
    auto *run = page.findChild<QPushButton *>("runpushButton");
    auto *stop = page.findChild<QPushButton *>("stoppushButton");
    auto *spinner = page.findChild<QProgressIndicator *>("Cancel_pIndicator");
    const auto stateText = [&](int row) {
        return list->rowWidget(row)->findChild<QLabel *>("state_label")->text();
    };
    // As the window gets them from the system.
    const auto clickThroughWindow = [&](QWidget *widget) {
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&page, widget->rect().center()));
    };

    list->setCurrentRow(0);
    list->setFocus();
    QStringList shown;
    bool spinning = false;
    QTimer whenAsked;
    connect(&whenAsked, &QTimer::timeout, &page, [&] {
        if (trialPids().isEmpty())
            return;
        whenAsked.stop();
        shown << stateText(0) << stateText(19);
        spinning = spinner->isVisible();
        clickThroughWindow(page.findChild<QPushButton *>("delpushButton"));
        QTest::keyClick(page.windowHandle(), Qt::Key_Delete);
        clickThroughWindow(run);
        clickThroughWindow(stop);
    });
    whenAsked.start(20);
    run->click(); // returns once the question has ended
    QVERIFY(!whenAsked.isActive());
    QCOMPARE(shown, QStringList({"检查中", "检查中"}));
    QVERIFY(spinning);
    QVERIFY(!page.isRunning());
    QVERIFY(spinner->isHidden());
    QCOMPARE(page.tasks.size(), size_t(20));
    QCOMPARE(stateLetters(page.tasks), QString(20, 'W'));
    QCOMPARE(stateText(0), QString("读取"));
    QCOMPARE(trialPids().size(), 1);
    QVERIFY(!TestFixtures::processAlive(trialPids().first().toLongLong()));
    QVERIFY(!QFile::exists(m_log));

    // A trial out of time is an unknown answer: the twenty rows wait for one trial, and the run
    // starts; the engine asks nothing after the cut.
    EncoderTrial::timeoutMs = 500;
    run->click();
    QVERIFY(page.isRunning());
    QCOMPARE(trialPids().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(page.tasks[0]->getState(), int(TaskState::Finished), 60000);
    QCOMPARE(trialPids().size(), 2);
    stop->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 60000);
    for (const QByteArray &pid : trialPids())
        QVERIFY(!TestFixtures::processAlive(pid.toLongLong()));
}

QTEST_MAIN(TestSrPage)
#include "tst_sr_page.moc"
