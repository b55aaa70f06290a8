#include "AVS_Task.h"
#include "BoxCatcher.h"
#include "ChildWait.h"
#include "DropFiles.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MySlider.h"
#include "QProgressIndicator.h"
#include "SR_Task.h"
#include "SR_TaskListUI_main.h"
#include "SR_TaskProcessingStrategy.h"
#include "TaskCustomItem.h"
#include "TaskEditorWindow.h"
#include "TaskListWidgetsClass.h"
#include "TaskRunGuard.h"
#include "TaskWorker.h"
#include "TestFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

QList<int> childProcesses()
{
    QList<int> pids;
    const QDir threads(QStringLiteral("/proc/self/task"));
    for (const QString &tid : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(threads.filePath(tid + "/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : file.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty())
                pids << pid.trimmed().toInt();
        }
    }
    return pids;
}

// One tool page as the shared cases see it.
struct Tool
{
    std::function<TaskPage *()> make;
    // A file the page accepts, made in dir.
    std::function<QString(const QString &dir, const QString &name)> media;
    // Makes the next run's first task take long (and keep a child process) or never end.
    std::function<void()> slow;
    std::function<void()> hang;
    // The output file names of a task of that name, with the default settings.
    std::function<QStringList(const QString &name)> outputs;
    bool takesSoundlessVideo;
};

TaskListView *listOf(TaskPage &page)
{
    return page.findChild<TaskListView *>("listWidget");
}

TaskBasis *taskAt(TaskPage &page, int row)
{
    TaskCustomItem *item = listOf(page)->rowAt(row);
    return item ? item->task : nullptr;
}

QString states(TaskPage &page)
{
    QString letters;
    for (int i = 0; i < listOf(page)->count(); ++i)
        letters += QLatin1Char(TestFixtures::stateLetter(taskAt(page, i)->getState()));
    return letters;
}

void select(TaskListView *list, int row)
{
    list->clearSelection();
    list->item(row)->setSelected(true);
    list->setCurrentRow(row);
}

} // namespace

Q_DECLARE_METATYPE(Tool)

// The cases both tool pages share, run against each page with its own media and engine: the
// audio page with tiny identity models and real or stand-in ffmpeg, the upscaling page with the
// stand-in upscaler.
class TestTaskPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropListsRefusedFilesAndFolders_data() { tools(); }
    void dropListsRefusedFilesAndFolders();
    void soundlessVideoOnlyOnTheUpscalingPage_data() { tools(); }
    void soundlessVideoOnlyOnTheUpscalingPage();
    void startRunsToFinished_data() { tools(); }
    void startRunsToFinished();
    void titlesWithDotsNameRowsAndOutputs_data() { tools(); }
    void titlesWithDotsNameRowsAndOutputs();
    void stopLeavesTheRestWaiting_data() { tools(); }
    void stopLeavesTheRestWaiting();
    void taskInHandIsNeitherDeletedNorReset_data() { tools(); }
    void taskInHandIsNeitherDeletedNorReset();
    void deleteKeyAndButton_data() { tools(); }
    void deleteKeyAndButton();
    void destroyingDuringARunLeavesNoChild_data() { tools(); }
    void destroyingDuringARunLeavesNoChild();
    void windowPaintsWhileProbing_data();
    void windowPaintsWhileProbing();
    void closeDuringTheProbe_data();
    void closeDuringTheProbe();
    void retiredDuringAWait_data();
    void retiredDuringAWait();
    void editorRangeOfAnUnplayableFileIsRun_data() { tools(); }
    void editorRangeOfAnUnplayableFileIsRun();

    void resetRacingTheWorker();

private:
    void tools();

    QTemporaryDir m_dir;
    QString m_out;
    QString m_audioModel;
};

void TestTaskPages::tools()
{
    QTest::addColumn<Tool>("tool");
    const QString dir = m_dir.path();
    const QByteArray fakeFfmpeg = MIRAVO_SOURCE_DIR "/tools/fake_ffmpeg/fake-ffmpeg.sh";
    QTest::newRow("audio") << Tool{
        [] { return new TaskListWidgetsClass; },
        [](const QString &in, const QString &name) {
            return TestFixtures::makeWav(in, name + ".wav", 1.0);
        },
        [fakeFfmpeg] {
            qputenv("MIRAVO_FFMPEG", fakeFfmpeg);
            qputenv("FAKE_FFMPEG_SLEEP", "30");
        },
        [fakeFfmpeg] {
            qputenv("MIRAVO_FFMPEG", fakeFfmpeg);
            qputenv("FAKE_FFMPEG_SLEEP", "600");
        },
        [](const QString &name) {
            return QStringList{name + "_Instrumental.wav", name + "_Vocals.wav"};
        },
        false};
    QTest::newRow("upscaling") << Tool{
        [] { return new SR_TaskListUI_main; },
        [](const QString &in, const QString &name) {
            return TestFixtures::makeImage(in, name + ".png", 32, 18);
        },
        [] { qputenv("MIRAVO_FAKE_UPSCALER_DELAY_MS", "2000"); },
        [] { qputenv("MIRAVO_FAKE_UPSCALER_HANG", "1"); },
        [](const QString &name) { return QStringList{name + ".png"}; },
        true};
}

void TestTaskPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_out = m_dir.filePath("out");
    QVERIFY(QDir().mkpath(m_out));
    m_audioModel = TestFixtures::makeOnnxModel(m_dir.path(), "identity.onnx", "identity", 256, 256);
    QVERIFY(!m_audioModel.isEmpty());
}

void TestTaskPages::init()
{
    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    settings.clear();
    settings.setValue("avs_info/avs_outpath", m_out);
    settings.setValue("sr_info/sr_outpath", m_out);
    settings.setValue(QSettings_KEY_AVS_Instrumental_selection_name, m_audioModel);
    settings.setValue(QSettings_KEY_AVS_Vocals_selection_name, m_audioModel);
    settings.setValue(QSettings_KEY_SR_model_save_path,
                      TestFixtures::makeFakeUpscalerModel(m_dir.filePath("models"), "m"));
    settings.setValue(QSettings_KEY_SR01_selection_model_name, "m");
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
}

void TestTaskPages::cleanup()
{
    for (const char *name : {"MIRAVO_FFMPEG", "FAKE_FFMPEG_SLEEP", "MIRAVO_FAKE_UPSCALER_DELAY_MS",
                             "MIRAVO_FAKE_UPSCALER_HANG"})
        qunsetenv(name);
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
}

// A drop of a file the page takes, a text file, a folder and a URL that is not local: one
// task, one warning that lists the text file and the folder.
void TestTaskPages::dropListsRefusedFilesAndFolders()
{
    QFETCH(Tool, tool);
    const QString good = tool.media(m_dir.path(), "good");
    const QString text = m_dir.filePath("notes.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not media\n");
    file.close();
    const QString folder = m_dir.filePath("folder");
    QVERIFY(QDir().mkpath(folder));
    tool.media(folder, "inside");

    std::unique_ptr<TaskPage> page(tool.make());
    page->show();
    auto *dropArea = page->findChild<QWidget *>("Drag_ui_widget");
    QVERIFY(dropArea->isVisible());

    BoxCatcher boxes;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(text), QUrl::fromLocalFile(folder),
                  QUrl("https://example.com/remote.wav")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &drop);

    QCOMPARE(listOf(*page)->count(), 1);
    QCOMPARE(QString::fromStdString(taskAt(*page, 0)->getUrl()), good);
    QCOMPARE(boxes.texts(), QStringList{text + "\n" + folder + "\n"});
    QCOMPARE(boxes.boxes.value(0).title, QString("以下文件不能导入"));
    QVERIFY(dropArea->isHidden());
    QVERIFY(listOf(*page)->isVisible());

    // A drop on the list reaches the page; the new row becomes current.
    dropFiles(listOf(*page)->viewport(), {good});
    QCOMPARE(listOf(*page)->count(), 2);
    QCOMPARE(listOf(*page)->currentRow(), 1);
}

// A video without a sound track has nothing to separate: the audio page lists it with the
// refused files; the upscaling page takes it.
void TestTaskPages::soundlessVideoOnlyOnTheUpscalingPage()
{
    QFETCH(Tool, tool);
    const QString video = TestFixtures::makeVideo(m_dir.path(), "silent.mp4", 1.0, false);
    QVERIFY(!video.isEmpty());
    std::unique_ptr<TaskPage> page(tool.make());
    const QString good = tool.media(m_dir.path(), "good");
    BoxCatcher boxes;
    dropFiles(page.get(), {good, video});

    const bool taken = tool.takesSoundlessVideo;
    QCOMPARE(listOf(*page)->count(), taken ? 2 : 1);
    QCOMPARE(QString::fromStdString(taskAt(*page, listOf(*page)->count() - 1)->getUrl()),
             taken ? video : good);
    QCOMPARE(boxes.texts(), taken ? QStringList() : QStringList{video + "\n"});
}

void TestTaskPages::startRunsToFinished()
{
    QFETCH(Tool, tool);
    std::unique_ptr<TaskPage> page(tool.make());
    // An empty page starts and completes at once.
    page->findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY(!page->isRunning());

    page->add_to_obj({tool.media(m_dir.path(), "one"), tool.media(m_dir.path(), "two")});
    page->findChild<QPushButton *>("runpushButton")->click();
    QVERIFY(page->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);
    QCOMPARE(states(*page), QString("FF"));
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> outputs = taskAt(*page, i)->getOutFiles();
        QVERIFY(!outputs.empty());
        for (const std::string &output : outputs) {
            QVERIFY(QFile::exists(QString::fromStdString(output)));
            QVERIFY(QString::fromStdString(output).startsWith(m_out + "/"));
        }
    }
    QCOMPARE(listOf(*page)->rowAt(1)->findChild<QLabel *>("state_label")->text(), QString("完成"));
}

// A title with dots keeps its whole name, in its row and in its output files.
void TestTaskPages::titlesWithDotsNameRowsAndOutputs()
{
    QFETCH(Tool, tool);
    std::unique_ptr<TaskPage> page(tool.make());
    page->add_to_obj({tool.media(m_dir.path(), "Mr. Brightside")});
    QCOMPARE(listOf(*page)->rowAt(0)->findChild<QLabel *>("name_label")->text(),
             QString("Mr. Brightside"));
    page->findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);
    QCOMPARE(states(*page), QString("F"));
    QStringList names;
    for (const std::string &output : taskAt(*page, 0)->getOutFiles())
        names << QFileInfo(QString::fromStdString(output)).fileName();
    QCOMPARE(names, tool.outputs("Mr. Brightside"));
}

// Stop: the spinner shows until the run has ended, the task in hand is cancelled and the tasks
// not yet reached stay Waiting.
void TestTaskPages::stopLeavesTheRestWaiting()
{
    QFETCH(Tool, tool);
    tool.slow();
    std::unique_ptr<TaskPage> page(tool.make());
    page->show();
    page->add_to_obj({tool.media(m_dir.path(), "a"), tool.media(m_dir.path(), "b"),
                      tool.media(m_dir.path(), "c")});
    auto *spinner = page->findChild<QProgressIndicator *>("Cancel_pIndicator");
    page->findChild<QPushButton *>("stoppushButton")->click(); // idle: nothing happens
    QVERIFY(spinner->isHidden());

    page->findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!childProcesses().isEmpty() && states(*page) == "SWW", 30000);
    page->findChild<QPushButton *>("stoppushButton")->click();
    QVERIFY(page->isStopping());
    QVERIFY(spinner->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
    QVERIFY(spinner->isHidden());
    QCOMPARE(states(*page), QString("CWW"));
}

// During a run the task in hand can be neither deleted nor reset; a Waiting one can be deleted
// (the run passes it over), and files added meanwhile wait for the next Start.
void TestTaskPages::taskInHandIsNeitherDeletedNorReset()
{
    QFETCH(Tool, tool);
    tool.slow();
    std::unique_ptr<TaskPage> page(tool.make());
    page->add_to_obj({tool.media(m_dir.path(), "a"), tool.media(m_dir.path(), "b"),
                      tool.media(m_dir.path(), "c")});
    TaskListView *list = listOf(*page);
    page->run();
    QTRY_VERIFY_WITH_TIMEOUT(taskAt(*page, 0)->getState() == TaskState::Start, 30000);
    TaskBasis *inHand = taskAt(*page, 0);
    {
        BoxCatcher boxes;
        select(list, 0);
        page->findChild<QPushButton *>("delpushButton")->click();
        list->resetObj(0);
        QCOMPARE(boxes.texts(),
                 QStringList({TaskRunGuard::refusalText(), TaskRunGuard::refusalText()}));
    }
    QCOMPARE(list->count(), 3);
    QCOMPARE(inHand->getState(), int(TaskState::Start));

    select(list, 2);
    page->findChild<QPushButton *>("delpushButton")->click();
    QCOMPARE(list->count(), 2);
    page->add_to_obj({tool.media(m_dir.path(), "d")});
    QCOMPARE(list->count(), 3);
    QCOMPARE(taskAt(*page, 0), inHand);
    QCOMPARE(taskAt(*page, 2)->getState(), int(TaskState::Waiting));

    page->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
    QCOMPARE(states(*page), QString("CWW"));
}

// The Delete key and "-" delete the selected tasks; the last deletion shows the drop area.
void TestTaskPages::deleteKeyAndButton()
{
    QFETCH(Tool, tool);
    std::unique_ptr<TaskPage> page(tool.make());
    page->show();
    page->add_to_obj({tool.media(m_dir.path(), "a"), tool.media(m_dir.path(), "b"),
                      tool.media(m_dir.path(), "c")});
    TaskListView *list = listOf(*page);
    TaskBasis *last = taskAt(*page, 2);
    select(list, 1);
    // From the focused list the key reaches the page.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), 2);
    QCOMPARE(taskAt(*page, 1), last);
    select(list, 0);
    QTest::keyClick(page.get(), Qt::Key_Delete);
    QCOMPARE(list->count(), 1);

    list->selectAll();
    page->findChild<QPushButton *>("delpushButton")->click();
    QCOMPARE(list->count(), 0);
    QVERIFY(list->isHidden());
    QVERIFY(page->findChild<QWidget *>("Drag_ui_widget")->isVisible());
}

// Destroying the page during a run returns soon, closes the editor, cancels the task in hand
// and leaves no child process.
void TestTaskPages::destroyingDuringARunLeavesNoChild()
{
    QFETCH(Tool, tool);
    tool.hang();
    std::unique_ptr<TaskPage> page(tool.make());
    page->add_to_obj({tool.media(m_dir.path(), "a"), tool.media(m_dir.path(), "b")});
    listOf(*page)->rowAt(0)->openEditWin();
    const QPointer<QWidget> editor = listOf(*page)->rowAt(0)->editor.data();
    QVERIFY(editor);
    page->run();
    QTRY_VERIFY_WITH_TIMEOUT(!childProcesses().isEmpty(), 30000);

    QElapsedTimer clock;
    clock.start();
    page.reset();
    QVERIFY(clock.elapsed() < 10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 5000);
}

void TestTaskPages::windowPaintsWhileProbing_data()
{
    tools();
}

// Adding many short videos: the probes keep the window painting (a timer on the GUI thread
// keeps firing), and every video becomes a task.
void TestTaskPages::windowPaintsWhileProbing()
{
    QFETCH(Tool, tool);
    const int files = QByteArray(QTest::currentDataTag()) == "upscaling" ? 100 : 20;
    const QString folder = m_dir.filePath(QString("videos-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString first = TestFixtures::makeVideo(folder, "v0.mp4", 0.2);
    QStringList paths{first};
    for (int i = 1; i < files; ++i) {
        paths << folder + QString("/v%1.mp4").arg(i);
        QVERIFY(QFile::copy(first, paths.last()));
    }

    std::unique_ptr<TaskPage> page(tool.make());
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    page->add_to_obj(paths);
    timer.stop();
    QCOMPARE(listOf(*page)->count(), files);
    // A blocked thread fires a repeating timer at most once when it is free again.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestTaskPages::closeDuringTheProbe_data()
{
    QTest::addColumn<bool>("audio");  // else the upscaling page
    QTest::addColumn<bool>("player"); // the media player's loading; else ffmpeg's description
    QTest::addColumn<bool>("quit"); // the application quits (as on SIGTERM); else the window closes

    QTest::newRow("audio, player, window closed") << true << true << false;
    QTest::newRow("audio, player, application quits") << true << true << true;
    QTest::newRow("audio, ffmpeg, window closed") << true << false << false;
    QTest::newRow("audio, ffmpeg, application quits") << true << false << true;
    QTest::newRow("upscaling, ffmpeg, window closed") << false << false << false;
    QTest::newRow("upscaling, ffmpeg, application quits") << false << false << true;
}

// Files dropped on a page in the main window, which closes (or the application quits) while a
// probe waits for the media player or for an ffmpeg that never answers: the wait ends at once,
// the files after it are not probed, nothing is added and no box shows.
void TestTaskPages::closeDuringTheProbe()
{
    QFETCH(bool, audio);
    QFETCH(bool, player);
    QFETCH(bool, quit);
    const QString dir = m_dir.filePath(QString("close ") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(dir));
    const QString log = dir + "/ffmpeg.log";
    QStringList files;
    if (player) {
        files = {TestFixtures::makeWav(dir, "a.wav", 1.0),
                 TestFixtures::makeWav(dir, "b.wav", 1.0)};
    } else {
        // Neither the player nor the image loader reads these: ffmpeg is asked.
        for (const QString name : {"a.txt", "b.txt"}) {
            QFile text(dir + "/" + name);
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not media\n") > 0);
            files << text.fileName();
        }
    }
    qputenv("MIRAVO_FFMPEG", TestFixtures::makeScript(dir, "hanging-ffmpeg",
                                                      "echo $$ >> '" + log + "'\nexec sleep 600")
                                 .toLocal8Bit());
    auto window = std::make_unique<MainWindow>();
    auto *avsPage = window->findChild<TaskListWidgetsClass *>();
    auto *srPage = window->findChild<SR_TaskListUI_main *>();
    TaskPage *page = audio ? static_cast<TaskPage *>(avsPage) : srPage;
    audio ? window->toAvs_Wnd() : window->toSR_Wnd();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    BoxCatcher catcher;
    QElapsedTimer sinceEnd;
    const auto end = [&] {
        sinceEnd.start();
        if (quit)
            QCoreApplication::quit();
        else
            QWindowSystemInterface::handleCloseEvent(window->windowHandle());
    };
    QTimer whenFfmpegRuns;
    connect(&whenFfmpegRuns, &QTimer::timeout, [&] {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            whenFfmpegRuns.stop();
            end();
        }
    });
    QTimer giveUp;
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(60000);
    QTimer::singleShot(0, page, [&] {
        // The player loads in the background: the first turn of the event loop is in its wait.
        if (player)
            QTimer::singleShot(0, end);
        else
            whenFfmpegRuns.start(20);
        page->add_to_obj(files);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    qInfo("the application ended %lld ms after the close or quit", sinceEnd.elapsed());
    QVERIFY2(sinceEnd.elapsed() < 5000, qPrintable(QString::number(sinceEnd.elapsed())));
    QCOMPARE(audio ? avsPage->tasks.size() : srPage->tasks.size(), size_t(0));
    QCOMPARE(catcher.texts(), QStringList());
    QFile pids(log);
    const QStringList started =
        pids.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(pids.readAll()).split('\n', Qt::SkipEmptyParts)
            : QStringList();
    QCOMPARE(started.size(), player ? 0 : 1); // the second file was not probed
    for (const QString &pid : started)
        QTRY_VERIFY(!TestFixtures::processAlive(pid.toLongLong()));
    window.reset();
}

namespace {
// Counts the deferred deletions delivered to the objects it watches.
class DeferredDeleteCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            ++count;
        return false;
    }
};
} // namespace

void TestTaskPages::retiredDuringAWait_data()
{
    QTest::addColumn<bool>("twice");      // deleteLater called twice on the object
    QTest::addColumn<bool>("withParent"); // its parent retired as well, after it

    QTest::newRow("once") << false << false;
    QTest::newRow("twice") << true << false;
    QTest::newRow("with its parent") << false << true;
}

// Objects retired (deleteLater) while a painting wait runs stay valid through the wait and
// through a modal loop its caller opens right after it, and are deleted once the caller is back
// in its event loop, without a second deferred deletion of their own (Qt may ignore a second
// deleteLater).
void TestTaskPages::retiredDuringAWait()
{
    QFETCH(bool, twice);
    QFETCH(bool, withParent);
    DeferredDeleteCounter laterDeletions;
    const QPointer<QObject> parent = new QObject;
    const QPointer<QObject> object = new QObject(parent);
    const auto leftOver = qScopeGuard([&parent] { delete parent.data(); });
    auto outcome = ChildWait::Outcome::Interrupted;
    bool keptThroughWait = false;
    bool keptThroughModal = false;

    QEventLoop callersLoop;
    QTimer::singleShot(0, &callersLoop, [&] {
        bool retired = false;
        ChildWait::Until wait([&retired] { return retired; });
        QTimer::singleShot(0, [&] {
            object->deleteLater();
            if (twice)
                object->deleteLater();
            if (withParent)
                parent->deleteLater();
            // Queued behind the deferred deletions.
            QTimer::singleShot(0, [&] {
                retired = true;
                wait.check();
            });
        });
        outcome = wait.exec(10000);
        keptThroughWait = object && parent;
        if (!keptThroughWait)
            return;
        object->installEventFilter(&laterDeletions);
        parent->installEventFilter(&laterDeletions);
        QEventLoop modal; // as a message box runs
        QTimer::singleShot(100, &modal, &QEventLoop::quit);
        modal.exec();
        keptThroughModal = object && parent;
    });
    connect(object, &QObject::destroyed, &callersLoop, &QEventLoop::quit);
    QTimer::singleShot(10000, &callersLoop, &QEventLoop::quit);
    callersLoop.exec();

    QVERIFY(outcome == ChildWait::Outcome::Done);
    QVERIFY(keptThroughWait);
    QVERIFY(keptThroughModal);
    QVERIFY(object.isNull());
    QCOMPARE(parent.isNull(), withParent);
    QCOMPARE(laterDeletions.count, 0);
}

namespace {
template<typename Task> bool rangeOf(TaskBasis *basis, int64_t &in, int64_t &out, int64_t &length)
{
    auto *task = dynamic_cast<Task *>(basis);
    if (!task)
        return false;
    const auto lock = task->lockInputs();
    in = task->inTimeMs;
    out = task->outTimeMs;
    length = task->durationMs;
    return true;
}
} // namespace

// MPEG-TS, which the player cannot open here: the range marked in the editor, on the duration
// ffmpeg measured, is the range the run uses.
void TestTaskPages::editorRangeOfAnUnplayableFileIsRun()
{
    QFETCH(Tool, tool);
    const QString dir = m_dir.filePath(QString("ts-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(dir));
    const QString input = dir + "/rec.ts";
    QVERIFY(TestFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:duration=7",
                                     "-f", "lavfi", "-i", "sine=duration=7", "-c:v", "mpeg2video",
                                     "-c:a", "mp2", "-ac", "2", input}));

    std::unique_ptr<TaskPage> page(tool.make());
    page->add_to_obj({input});
    QCOMPARE(listOf(*page)->count(), 1);
    TaskCustomItem *row = listOf(*page)->rowAt(0);
    row->openEditWin();
    const QPointer<TaskEditorWindow> editor = row->editor.data();
    QVERIFY(editor);
    QTRY_VERIFY(editor->findChild<QLabel *>("previewNoticeLabel")->isVisible());

    auto *slider = editor->findChild<MySlider *>("horizontalSlider");
    slider->setOutTime_r(0.75);
    emit slider->outTimeUpdate(0.75);
    slider->setInTime_r(0.25);
    emit slider->inTimeUpdate(0.25);
    editor->close();

    int64_t in = -1, out = -1, length = -1;
    QVERIFY(rangeOf<AVS_Task>(taskAt(*page, 0), in, out, length) ||
            rangeOf<SR_Task>(taskAt(*page, 0), in, out, length));
    QVERIFY2(qAbs(length - 7000) < 100, qPrintable(QString::number(length)));
    QCOMPARE(in, int64_t(double(length) * 0.25));
    QCOMPARE(out, int64_t(double(length) * 0.75));

    page->findChild<QPushButton *>("runpushButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 120000);
    QCOMPARE(states(*page), QString("F"));
    const std::vector<std::string> outputs = taskAt(*page, 0)->getOutFiles();
    QVERIFY(!outputs.empty());
    const double range = double(out - in) / 1000.0;
    // The stems' sound; the upscaled picture.
    const QString stream =
        QByteArray(QTest::currentDataTag()) == "upscaling" ? QString("0:v:0") : QString("0:a:0");
    for (const std::string &output : outputs) {
        const QString path = QString::fromStdString(output);
        const double seconds = TestFixtures::streamSeconds(path, stream);
        QVERIFY2(qAbs(seconds - range) <= 0.1,
                 qPrintable(QString("%1: %2 s, range %3 s").arg(path).arg(seconds).arg(range)));
    }
}

namespace {
// Reads the range it is handed under the input lock, as the engines do.
class RangeRecorder : public SR_TaskProcessingStrategy
{
public:
    void processTask(TaskBasis &basis) override
    {
        auto &task = static_cast<SR_Task &>(basis);
        {
            const auto lock = task.lockInputs();
            if (task.inTimeMs != 0 || task.outTimeMs != task.durationMs)
                oldRanges.fetch_add(1);
        }
        runs.fetch_add(1);
        task.set_stateFinished();
    }
    std::atomic<int> oldRanges{0};
    std::atomic<int> runs{0};
};
} // namespace

// A worker claiming a task while the list resets it runs it with the new range, never the old.
void TestTaskPages::resetRacingTheWorker()
{
    auto task = std::make_shared<SR_Task>();
    task->durationMs = 1000;
    task->set_stateWaiting();
    task->state.store(TaskState::Finished);
    const SR_TaskList list{task};
    RangeRecorder engine;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        while (!done.load())
            TaskWorker::processWith(&engine, list);
    }));
    worker->start();

    const int rounds = 2000;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        while (task->getState() != TaskState::Finished && clock.elapsed() < 10000)
            QThread::yieldCurrentThread();
        QCOMPARE(task->getState(), int(TaskState::Finished));
        task->inTimeMs = 100;
        task->outTimeMs = 200;
        QVERIFY(TaskListOf<SR_Task>::reset(*task, 0));
    }
    QTRY_COMPARE(engine.runs.load(), rounds);
    done.store(true);
    worker->wait();
    QCOMPARE(engine.oldRanges.load(), 0);
}

QTEST_MAIN(TestTaskPages)
#include "tst_task_pages.moc"
