#include "DropFiles.h"
#include "Globals.h"
#include "MainWindow.h"
#include "QuitOnSignal.h"
#include "StartUp.h"
#include "TestFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

// The whole application, driven through its widgets as a user would: navigation, the settings
// hand-overs, both tools from the window, and closing the window during a run.

namespace {

// The flag in argv[1] that makes main run endDuringRunChild instead of the suite; endDuringRun
// passes it with three more arguments, so argc is 5.
const char *const kEndDuringRun = "--end-during-run";

QString moviesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString exportFolder()
{
    // The folder where the tests expect both tools' results; separationFromTheWindow clears it
    // first, and upscalingFromTheWindow compares its listing before and after a run.
    return moviesFolder() + "/MIRAVO/export";
}

QAbstractButton *button(QWidget *root, const char *name)
{
    // Searches every descendant by object name; a missing button is returned as null after a
    // warning that names the root, so a renamed widget is easy to trace.
    auto *found = root->findChild<QAbstractButton *>(name);
    if (!found)
        qWarning() << "no button" << name << "in" << root->objectName();
    return found;
}

QWidget *currentPage(MainWindow &window)
{
    // The page the main stack shows now; callers fetch it again after each tool button click,
    // because those clicks switch pages.
    return window.findChild<QStackedWidget *>("stackedWidget")->currentWidget();
}

// The state texts of a page's rows, top to bottom.
QStringList rowStates(QWidget *page)
{
    QStringList states;
    // Labels hidden under the page are skipped, so rows that are not shown are not counted.
    for (QLabel *label : page->findChildren<QLabel *>("state_label"))
        if (label->isVisibleTo(page))
            states << label->text();
    return states;
}

// Tiny separation models under the default model folder and an empty model pair for the
// stand-in upscaler, before any window stores its defaults.
bool installModels()
{
    const QString avs = moviesFolder() + "/MIRAVO/AVSModel";
    QDir().mkpath(avs);
    // Both stems get an identity model of 256x64; the first failure returns false at once, which
    // fails initTestCase.
    for (const char *name : {"instrumental.onnx", "vocals.onnx"})
        if (TestFixtures::makeOnnxModel(avs, name, "identity", 256, 64).isEmpty())
            return false;
    return !TestFixtures::makeFakeUpscalerModel(moviesFolder() + "/MIRAVO/SRModel/models",
                                                "realesrgan-x4plus")
                .isEmpty();
}

// Both hanging helpers of endDuringRun have written their pid: a file exists a moment before
// its line is in it.
bool helpersLogged(const QString &pidFolder)
{
    for (const char *name : {"ffmpeg", "upscaler"}) {
        // QFileInfo::size is 0 for a missing file as well as an empty one, so this one check
        // covers both states.
        if (QFileInfo(QDir(pidFolder).filePath(name)).size() == 0)
            return false;
    }
    return true;
}

// The child of endDuringRun: the application as main() builds it, with a separation and an
// upscaling run whose helpers hang. "close" closes the window once both helpers run; "signal"
// waits for the parent's SIGTERM.
int endDuringRunChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The same version initTestCase sets for the in-process tests.
    app.setApplicationVersion("1.1");
    // argv is what main checked: [1] the flag, [2] "close" or "signal", [3] the media folder, [4]
    // the pid folder.
    const QString how = QString::fromLocal8Bit(argv[2]);
    const QString media = QString::fromLocal8Bit(argv[3]);
    const QString pidFolder = QString::fromLocal8Bit(argv[4]);

    // Built before the window; in the signal row the parent's SIGTERM must end the event loop so
    // the child exits normally with code 0, which endDuringRun checks.
    QuitOnSignal quitOnSignal;
    MainWindow window;
    window.show();
    // A box would block the run; name it and give up.
    QTimer boxes;
    // Polled every 100 ms because a modal box runs its own event loop; exit code 4 makes the
    // parent's exit-code check fail instead of the run hanging until the timeout.
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            qWarning() << "unexpected box" << box->findChild<QLabel *>("qt_msgbox_label");
            QCoreApplication::exit(4);
        }
    });
    boxes.start(100);

    // Queued with no delay, so the clicks run only once app.exec has started the event loop.
    QTimer::singleShot(0, &window, [&] {
        // The separation starts first, then the upscaling page is opened and started too, so both
        // tools are running when the window closes or the signal arrives.
        button(&window, "avs_toolButton")->click();
        dropFiles(currentPage(window), {QDir(media).filePath("song.wav")});
        // An open editor is a window of its own: it must not keep the application alive.
        button(currentPage(window), "editpushButt")->click();
        button(currentPage(window), "runpushButton")->click();
        button(&window, "SR_toolButton")->click();
        dropFiles(currentPage(window), {QDir(media).filePath("picture.png")});
        button(currentPage(window), "runpushButton")->click();
    });
    QTimer helpers;
    if (how == "close") {
        QObject::connect(&helpers, &QTimer::timeout, [&] {
            if (helpersLogged(pidFolder)) {
                // Stopped before closing, so a later tick cannot close the window again.
                helpers.stop();
                window.close();
            }
        });
        helpers.start(100);
    }
    // The event loop's code becomes the child's exit code: 0 when it ends normally, 4 from the box
    // watcher.
    return app.exec();
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void navigation_data();
    void navigation();
    void settingsHandOvers();
    void language_data();
    // Both tool tests reuse the language rows.
    void separationFromTheWindow_data() { language_data(); }
    void separationFromTheWindow();
    void upscalingFromTheWindow_data() { language_data(); }
    void upscalingFromTheWindow();
    void modelLoadDuringRunIsRefused();
    void longModelFolders();
    void endDuringRun_data();
    void endDuringRun();

private:
    // Removed along with the test object; it holds the song and picture that every test and the
    // child process use.
    QTemporaryDir m_media;
    QString m_song;
    QString m_picture;
};

void TestApp::initTestCase()
{
    QCoreApplication::setApplicationVersion("1.1");
    QVERIFY(installModels());
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toLocal8Bit());
    // A 2 s, 44100 Hz stereo 16-bit tone with the fixture's defaults.
    m_song = TestFixtures::makeWav(m_media.path(), "song.wav", 2.0);
    m_picture = TestFixtures::makeImage(m_media.path(), "picture.png", 32, 24);
    QVERIFY(!m_song.isEmpty());
    QVERIFY(!m_picture.isEmpty());
}

void TestApp::navigation_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");

    struct Row
    {
        const char *button;
        int index;
        const char *page;
        const char *chinese;
        const char *english;
    };
    // Each row gives a tool button, the stack index and page object name it must show, and the
    // window title in Chinese and in English; the third page has the same title in both.
    const Row rows[] = {
        {"avs_toolButton", 1, "TaskListWidgetsClass", "音频分离", "Audio separation"},
        {"SR_toolButton", 2, "SR_TaskListUI_main", "超分辨率", "Super Resolution"},
        {"ffmpeg_toolButton", 3, "FFMPEGTest", "...", "..."},
        {"setting_toolButton", 4, "SettingSpanelQtWidgetsClassClass", "设置", "Setting"},
        {"home_toolButton", 0, "home_Whm", "主页", "Home"},
    };
    for (const Row &row : rows) {
        // Every button gets one row without and one with the English translator, ten rows in all.
        QTest::addRow("%s", row.button)
            << false << row.button << row.index << row.page << QString::fromUtf8(row.chinese);
        QTest::addRow("%s en", row.button)
            << true << row.button << row.index << row.page << QString(row.english);
    }
}

void TestApp::navigation()
{
    QFETCH(bool, english);
    QFETCH(QString, buttonName);
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, title);

    QTranslator translator;
    // With no translator installed, the window must show the texts in the Chinese column.
    if (english)
        QVERIFY(installInterfaceTranslator(translator, {"en-US"}));
    MainWindow window;
    auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
    QCOMPARE(stack->count(), 5);
    // Start elsewhere, so that every click is a change of page.
    window.findChild<QToolButton *>(index == 4 ? "avs_toolButton" : "setting_toolButton")->click();

    auto *pressed = window.findChild<QToolButton *>(buttonName);
    pressed->click();
    QCOMPARE(stack->currentIndex(), index);
    QCOMPARE(stack->currentWidget()->objectName(), page);
    QCOMPARE(window.windowTitle(), title);
    // Only the pressed tool button may carry styleSheet02; every other button ending in
    // _toolButton must have a different style sheet.
    for (auto *other : window.findChildren<QToolButton *>()) {
        if (other->objectName().endsWith("_toolButton"))
            QCOMPARE(other->styleSheet() == styleSheet02, other == pressed);
    }
    // Removed before the local translator goes away, so later rows do not keep English.
    QCoreApplication::removeTranslator(&translator);
}

void TestApp::settingsHandOvers()
{
    MainWindow window;
    auto *stack = window.findChild<QStackedWidget *>("stackedWidget");
    auto *avsPage = window.findChild<TaskListWidgetsClass *>();
    auto *srPage = window.findChild<SR_TaskListUI_main *>();
    auto *settings = window.findChild<SettingSpanelQtWidgetsClass *>();
    auto *tabs = settings->findChild<QTabWidget *>("tabWidget");
    auto *avsModels = settings->findChild<AVS_SettingQtWidgetsClass *>("avs_setup_widget");
    QVERIFY(avsModels->avs_strategy == nullptr);

    // The settings button hands nothing over.
    button(&window, "setting_toolButton")->click();
    // The settings page opens on the super-resolution tab.
    QCOMPARE(tabs->currentWidget()->objectName(), QString("sr_st_tab"));
    QVERIFY(avsModels->avs_strategy == nullptr);

    // The audio page's gear: its engine goes to the audio models page.
    button(&window, "home_toolButton")->click();
    button(avsPage, "avs_setuppushButton")->click();
    QCOMPARE(stack->currentIndex(), 4);
    QCOMPARE(window.windowTitle(), QString("设置"));
    QCOMPARE(tabs->currentWidget()->objectName(), QString("avs_st_tab"));
    // Pointer equality: the audio models page holds the audio page's own engine, not a copy.
    QVERIFY(avsModels->avs_strategy == &avsPage->engine);

    // The super-resolution page's gear: its tab, nothing else changes.
    button(&window, "home_toolButton")->click();
    button(srPage, "avs_setuppushButton")->click();
    QCOMPARE(stack->currentIndex(), 4);
    QCOMPARE(window.windowTitle(), QString("设置"));
    QCOMPARE(tabs->currentWidget()->objectName(), QString("sr_st_tab"));
    QVERIFY(avsModels->avs_strategy == &avsPage->engine);

    // Once the pages are shut down the engine is taken back.
    window.shutdownPages();
    // After shutdownPages the pointer must be null, before the window and its audio page are
    // destroyed.
    QVERIFY(avsModels->avs_strategy == nullptr);
}

// Both tools in either interface language: the catalogue and the finished rows' text.
void TestApp::language_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("finished");
    // The state text a finished row must show in that language.
    QTest::newRow("Chinese") << QStringList{"zh-CN"} << "完成";
    QTest::newRow("English") << QStringList{"en-US"} << "complete";
}

void TestApp::separationFromTheWindow()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, finished);
    QTranslator translator;
    QVERIFY(installInterfaceTranslator(translator, languages));
    // The guard removes the translator on every exit from the test, including a failed check.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    // Cleared so that results left by an earlier row cannot pass the size checks.
    QDir(exportFolder()).removeRecursively();

    MainWindow window;
    window.show();
    button(&window, "avs_toolButton")->click();
    QWidget *page = currentPage(window);
    dropFiles(page, {m_song});
    QCOMPARE(rowStates(page).size(), 1);

    button(page, "runpushButton")->click();
    // Waits up to 60 s for the single row to show the finished text.
    QTRY_COMPARE_WITH_TIMEOUT(rowStates(page), QStringList{finished}, 60000);
    for (const char *stem : {"song_Instrumental.wav", "song_Vocals.wav"}) {
        const QString path = QDir(exportFolder()).filePath(stem);
        // The bound is 44 + 2*2*44100 = 176,444 bytes: a 44-byte WAV header plus one second of
        // 2-channel, 2-byte samples at 44100 Hz.
        QVERIFY2(QFileInfo(path).size() > 44 + 2 * 2 * 44100, qPrintable(path));
    }
}

void TestApp::upscalingFromTheWindow()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, finished);
    QTranslator translator;
    QVERIFY(installInterfaceTranslator(translator, languages));
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    MainWindow window;
    window.show();
    button(&window, "SR_toolButton")->click();
    QWidget *page = currentPage(window);
    dropFiles(page, {m_picture});
    QCOMPARE(rowStates(page).size(), 1);

    // Listed before the run because this test does not clear the export folder, which may hold
    // pictures from earlier rows.
    const QStringList before = QDir(exportFolder()).entryList({"picture*"}, QDir::Files);
    button(page, "runpushButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(rowStates(page), QStringList{finished}, 60000);
    QStringList added = QDir(exportFolder()).entryList({"picture*"}, QDir::Files);
    // removeOne drops one entry per earlier name, leaving only the file this run added.
    for (const QString &name : before)
        added.removeOne(name);
    QCOMPARE(added.size(), 1);
    // 128x96 is four times the 32x24 picture made in initTestCase.
    QCOMPARE(QImageReader(QDir(exportFolder()).filePath(added.first())).size(), QSize(128, 96));
}

// The engine handed to the audio models page is the running one: a load is refused until the
// run has ended.
void TestApp::modelLoadDuringRunIsRefused()
{
    QTemporaryDir work;
    const QString started = work.filePath("started");
    // The script records its shell pid in started, then replaces itself with a 600 s sleep, so the
    // file appears only once ffmpeg is launched and the run stays busy.
    const QString ffmpeg = TestFixtures::makeScript(work.path(), "hanging-ffmpeg",
                                                    "echo $$ > '" + started + "'\nexec sleep 600");
    // The engine finds ffmpeg when a run starts.
    qputenv("MIRAVO_FFMPEG", ffmpeg.toLocal8Bit());
    // Unset on every exit, so later tests find the usual ffmpeg.
    const auto restore = qScopeGuard([] { qunsetenv("MIRAVO_FFMPEG"); });
    MainWindow window;
    window.show();
    button(&window, "avs_toolButton")->click();
    QWidget *page = currentPage(window);
    dropFiles(page, {m_song});
    button(page, "runpushButton")->click();
    // The started file proves the run is under way before the gear is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 30000);

    // The gear hands the running engine to the audio models page and switches to the settings
    // page.
    button(page, "avs_setuppushButton")->click();
    QString boxText;
    // Queued before the click: the load button opens a modal box whose event loop runs this timer,
    // which reads the message and closes the box so that click() returns.
    QTimer::singleShot(0, [&boxText] {
        QWidget *box = QApplication::activeModalWidget();
        // With no box, boxText stays empty and the comparison below fails.
        if (!box)
            return;
        boxText = box->findChild<QLabel *>("qt_msgbox_label")->text();
        box->close();
    });
    button(currentPage(window), "model_load_pushButton")->click();
    QCOMPARE(boxText, QString("正在分离,请在分离结束后再加载模型."));
    // Closing the window ends the hanging run.
}

// A long model folder widens neither the window nor its minimum: both models pages show it
// elided in the middle, whole in the tool tip.
void TestApp::longModelFolders()
{
    // The test writes both model folder keys into the store the application uses, so their old
    // values are kept here and written back on every exit.
    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    const QStringList keys{QSettings_KEY_AVS_model_save_path, QSettings_KEY_SR_model_save_path};
    QVariantList kept;
    for (const QString &key : keys)
        kept << settings.value(key);
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < keys.size(); ++i)
            settings.setValue(keys[i], kept[i]);
    });
    QTemporaryDir root;
    const QString shortFolder = root.filePath("models");
    QString longFolder = root.path();
    // Appends "/folder-N", where N is the current length, until 300 characters, then cuts to
    // exactly 300; a 20-character root gets /folder-20, then /folder-30.
    while (longFolder.size() < 300)
        longFolder += QString("/folder-%1").arg(longFolder.size());
    longFolder.truncate(300);

    // Points both settings at folder, builds a window and returns its minimum and preferred
    // widths; that window is destroyed before the next call.
    const auto sizes = [&](const QString &folder) {
        for (const QString &key : keys)
            settings.setValue(key, folder);
        MainWindow window;
        return QList<int>{window.minimumSizeHint().width(), window.sizeHint().width()};
    };
    QCOMPARE(sizes(longFolder), sizes(shortFolder));

    MainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button(&window, "setting_toolButton")->click();
    auto *settingsPage = window.findChild<SettingSpanelQtWidgetsClass *>();
    auto *avsPage = settingsPage->audioModelsPage();
    auto *srPage = settingsPage->srModelsPage();
    for (QWidget *page : QList<QWidget *>{srPage, avsPage}) {
        // The audio models tab is shown only on its turn, after the super-resolution tab that
        // settings opens on has been checked.
        if (page == avsPage)
            settingsPage->showAudioModelsTab();
        auto *label = page->findChild<QLabel *>("model_save_path_label");
        // Elision follows the label's laid-out width, so the check is retried for up to 20 s;
        // U+2026 is the ellipsis character.
        QTRY_VERIFY2_WITH_TIMEOUT(
            label->text().contains(QChar(0x2026)),
            qPrintable(QString("\"%1\", %2 px wide").arg(label->text()).arg(label->width())),
            20000);
        // The first and last four characters must survive, which an elision in the middle keeps.
        QVERIFY(label->text().startsWith(longFolder.left(4)));
        QVERIFY(label->text().endsWith(longFolder.right(4)));
        QCOMPARE(label->toolTip(), longFolder);
        QVERIFY(label->width() < window.width());
    }
    // A short folder set through each page must restore the whole text and a matching tool tip.
    avsPage->useModelFolder(shortFolder);
    srPage->useModelFolder(shortFolder);
    for (QWidget *page : QList<QWidget *>{srPage, avsPage}) {
        auto *label = page->findChild<QLabel *>("model_save_path_label");
        QCOMPARE(label->text(), shortFolder);
        QCOMPARE(label->toolTip(), shortFolder);
    }
}

void TestApp::endDuringRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window closed") << "close";
    QTest::newRow("SIGTERM") << "signal";
}

// Both tools are running when the application ends: it exits with 0 and leaves no helper
// process and no temporary folder.
void TestApp::endDuringRun()
{
    QFETCH(QString, how);
    QTemporaryDir work;
    // Passed to the child as TMPDIR, so the temporary folders the application makes land here and
    // must be gone by the end.
    const QString tmp = work.filePath("tmp");
    const QString pids = work.filePath("pids");
    QDir().mkpath(tmp);
    QDir().mkpath(pids);
    // Helpers that start, say who they are, and never finish.
    const QString ffmpeg = TestFixtures::makeScript(
        work.path(), "hanging-ffmpeg", "echo $$ > '" + pids + "/ffmpeg'\nexec sleep 600");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    env.insert("MIRAVO_FFMPEG", ffmpeg);
    env.insert("MIRAVO_FAKE_UPSCALER_HANG", "1");
    env.insert("MIRAVO_FAKE_UPSCALER_LOG", pids + "/upscaler");
    child.setProcessEnvironment(env);
    // The child's errors reach the test log; its standard output stays with QProcess.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same binary; main sees argc 5 with the flag and calls endDuringRunChild.
    child.start(QCoreApplication::applicationFilePath(),
                {kEndDuringRun, how, m_media.path(), pids});
    QVERIFY(child.waitForStarted());
    // Also stops waiting once the child has exited, for example after an unexpected box, so its
    // exit code is reported at once instead of after 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(helpersLogged(pids) || child.state() == QProcess::NotRunning, 60000);
    // terminate sends SIGTERM on Unix; in the close row the child closes its own window.
    if (how == "signal")
        child.terminate();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QFile ffmpegPid(pids + "/ffmpeg");
    QVERIFY(ffmpegPid.open(QIODevice::ReadOnly));
    // The pid the script echoed before exec is also the sleep's pid, since exec keeps the same
    // process.
    QVERIFY(!TestFixtures::processAlive(ffmpegPid.readAll().trimmed().toLongLong()));
    QFile upscalerPid(pids + "/upscaler");
    QVERIFY(upscalerPid.open(QIODevice::ReadOnly));
    const QByteArray pidLine = upscalerPid.readLine().trimmed();
    QVERIFY2(pidLine.startsWith("pid "), pidLine.constData());
    // mid(4) skips the "pid " prefix checked above.
    QVERIFY(!TestFixtures::processAlive(pidLine.mid(4).toLongLong()));
    // Hidden entries are listed too, so a leftover dotfile also fails the test.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

int main(int argc, char **argv)
{
    // Only this exact child call takes the branch; any other command line runs the suite with Qt
    // Test's own arguments.
    if (argc == 5 && qstrcmp(argv[1], kEndDuringRun) == 0)
        return endDuringRunChild(argc, argv);
    QApplication app(argc, argv);
    TestApp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
