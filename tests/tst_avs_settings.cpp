/*
 * Tests the audio models settings page by building it against a cleared QSettings store and a
 * temporary folder of generated ONNX models, then clicking its widgets and checking widget state,
 * stored values and the message boxes a click shows. init clears the store before every test
 * function and data row, so each page starts from only what the test writes first. standardFolder
 * must run before the page is constructed, because the page reads the model folder path from the
 * store when it is built. The engine tests attach an AVS_MDXNet_ONNX_Strategy through the page's
 * avs_strategy pointer and compare session handles before and after a click to see whether a model
 * was replaced. BoxCatcher's boxes list is read after each click to count the boxes and check
 * their titles and texts.
 */
#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_SettingQtWidgetsClass.h"
#include "AvsTestSupport.h"
#include "BoxCatcher.h"
#include "DownloadListOBJ.h"
#include "Globals.h"
#include "OperationCanceledException.h"
#include "TestFixtures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace AvsTestSupport;

// The audio models page, driven through its widgets with an isolated settings store.
class TestAvsSettings : public QObject
{
    Q_OBJECT

private:
    // Holds the generated models and every model folder for the whole run; the folder and its
    // contents are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Both fixture models sit in the root of m_dir, outside every model folder, so they never show
    // up in a page's lists.
    QString m_good;
    QString m_bad;

    // Returns a new QSettings object on each call, so a read after a click sees what the page
    // stored under the same organization and application names.
    static QSettings store() { return QSettings(ORGANIZATION_Name, APPLICATION_Name); }
    // qFatal aborts the whole run rather than failing one test, so a renamed widget is reported at
    // once instead of ending in a null dereference.
    template<typename T> static T *child(QWidget &page, const char *name)
    {
        T *widget = page.findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // Collects the display texts in list order, so a whole combo box can be compared with a
    // QStringList in one QCOMPARE.
    static QStringList items(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // A model folder holding the two standard files (copies of good), a sub-folder and a
    // hidden file; the store points at it.
    QString standardFolder(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        // mkpath creates the folder and its "sub" child in one call; the sub-folder and the hidden
        // file must not appear in the lists, which modelLists expects to hold only the two visible
        // model files.
        QDir().mkpath(folder + "/sub");
        QFile::copy(m_good, folder + "/vocals.onnx");
        QFile::copy(m_good, folder + "/instrumental.onnx");
        // Opening for writing creates an empty hidden file; it is closed when hidden goes out of
        // scope.
        QFile hidden(folder + "/.hidden.onnx");
        hidden.open(QIODevice::WriteOnly);
        // Written before any page exists, since the page picks up the folder at construction.
        store().setValue(QSettings_KEY_AVS_model_save_path, folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QVERIFY returns from initTestCase on failure, so a missing fixture stops the setup
        // before the second model is made.
        m_good = TestFixtures::makeOnnxModel(m_dir.path(), "good.onnx", "identity", 8, 8);
        QVERIFY(!m_good.isEmpty());
        m_bad = TestFixtures::makeOnnxModel(m_dir.path(), "planes3.onnx", "planes3", 8, 8);
        QVERIFY(!m_bad.isEmpty());
    }
    // Runs before each test function and each data row, so no folder, selection or output type
    // leaks from one test into the next.
    void init() { store().clear(); }

    void emptyStore()
    {
        AVS_SettingQtWidgetsClass page;
        // This is the folder under the user's Movies location; with nothing stored, the page is
        // expected to create it and store it as the model path.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/MIRAVO/AVSModel";
        QVERIFY(QDir(folder).exists());
        QSettings settings = store();
        QCOMPARE(settings.value(QSettings_KEY_AVS_model_save_path).toString(), folder);
        QCOMPARE(child<QLabel>(page, "model_save_path_label")->text(), folder);
        QCOMPARE(child<QComboBox>(page, "model_Instrumental_selection_comboBox")->count(), 0);
        QCOMPARE(child<QComboBox>(page, "model_Vocals_selection_comboBox")->count(), 0);
        // Both selection keys must exist with an empty value, which tells a page that ran with no
        // models apart from one that never stored a choice.
        for (const QString &key : {QSettings_KEY_AVS_Instrumental_selection_name,
                                   QSettings_KEY_AVS_Vocals_selection_name}) {
            QVERIFY(settings.contains(key));
            QCOMPARE(settings.value(key).toString(), QString());
        }
        QVERIFY(child<QCheckBox>(page, "Instrumental_checkBox")->isChecked());
        QVERIFY(child<QCheckBox>(page, "Vocals_checkBox")->isChecked());
        QVERIFY(child<QRadioButton>(page, "default_radioButton")->isChecked());
        // The output type keys are written only by clicks, so an untouched page leaves them absent
        // even though the checkboxes and radio button show defaults.
        QVERIFY(!settings.contains(QSettings_KEY_AVS_OutType_list));
        QVERIFY(!settings.contains(QSettings_KEY_AVS_OutType_suffix));
        QCOMPARE(page.avs_strategy, nullptr);
        // Every download entry must save into the default folder as well.
        for (DownloadListOBJ *entry : page.downloadEntries())
            QCOMPARE(entry->savePath, folder);
    }

    // Each list prefers its standard file without a saved choice, keeps a saved one, and stores
    // full paths; a new folder refills both lists and re-points the downloads.
    void modelLists()
    {
        // The folder holds vocals.onnx and instrumental.onnx; the hidden file and the sub-folder
        // are left out, so both lists show the same two names in alphabetical order.
        const QString folder = standardFolder("lists");
        {
            // The page lives only in this block, so the second page below reads what this one
            // stored.
            AVS_SettingQtWidgetsClass page;
            auto *instrumental = child<QComboBox>(page, "model_Instrumental_selection_comboBox");
            auto *vocals = child<QComboBox>(page, "model_Vocals_selection_comboBox");
            const QStringList names{"instrumental.onnx", "vocals.onnx"};
            QCOMPARE(items(instrumental), names);
            QCOMPARE(items(vocals), names);
            // With no saved choice, each list selects the file named after its own type.
            QCOMPARE(instrumental->currentText(), QString("instrumental.onnx"));
            QCOMPARE(vocals->currentText(), QString("vocals.onnx"));
            QCOMPARE(store().value(QSettings_KEY_AVS_Instrumental_selection_name).toString(),
                     folder + "/instrumental.onnx");
            QCOMPARE(store().value(QSettings_KEY_AVS_Vocals_selection_name).toString(),
                     folder + "/vocals.onnx");

            // Index 0 is instrumental.onnx; the page stores the full path as soon as the selection
            // changes, so the Vocals key now names the instrumental file.
            vocals->setCurrentIndex(0);
            QCOMPARE(store().value(QSettings_KEY_AVS_Vocals_selection_name).toString(),
                     folder + "/instrumental.onnx");
        }
        {
            AVS_SettingQtWidgetsClass page; // the saved choice wins over the standard name
            auto *vocals = child<QComboBox>(page, "model_Vocals_selection_comboBox");
            QCOMPARE(vocals->currentText(), QString("instrumental.onnx"));

            const QString other = m_dir.filePath("other");
            QDir().mkpath(other);
            QFile::copy(m_good, other + "/a.onnx");
            QFile::copy(m_good, other + "/vocals.onnx");
            // The new folder holds a.onnx and vocals.onnx: Vocals finds its standard name, while
            // Instrumental has no instrumental.onnx and ends on the first item, a.onnx.
            page.useModelFolder(other);
            QCOMPARE(items(vocals), (QStringList{"a.onnx", "vocals.onnx"}));
            QCOMPARE(vocals->currentText(), QString("vocals.onnx"));
            QCOMPARE(child<QComboBox>(page, "model_Instrumental_selection_comboBox")->currentText(),
                     QString("a.onnx"));
            QCOMPARE(store().value(QSettings_KEY_AVS_model_save_path).toString(), other);
            // Switching folders re-points every download entry as well as the stored path.
            for (DownloadListOBJ *entry : page.downloadEntries())
                QCOMPARE(entry->savePath, other);
            // Relies on the download entries keeping a fixed order in which the second one is
            // vocals.onnx.
            QVERIFY(page.downloadEntries().at(1)->isLocal); // vocals.onnx is there
        }
    }

    void loadModels_data()
    {
        // setup "noEngine" leaves avs_strategy null; vocals picks the good or the bad Vocals file;
        // title is the expected box title, empty on success; vocalsReplaced tells whether the
        // Vocals session handle must change.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("vocals");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("textParts");
        QTest::addColumn<bool>("vocalsReplaced");

        // No engine is attached, so the click shows the failure title and nothing is loaded.
        QTest::newRow("no engine")
            << "noEngine"
            << "good"
            << "加载失败" << QStringList{"没有关联对象.\n无需加载加载..."} << false;
        QTest::newRow("good and good")
            << ""
            << "good" << QString()
            << QStringList{"加载成功\n", "instrumental.onnx\n", "vocals.onnx"} << true;
        // Instrumental still loads from the good file while the bad Vocals file fails with the
        // shape message, so the box lists the failure and the Vocals file name.
        QTest::newRow("good and bad")
            << ""
            << "bad"
            << "加载失败" << QStringList{"加载失败\n", "vocals.onnx\n", "not [batch, 4, F, T]"}
            << false;
    }

    // One click, one box; a bad Vocals file leaves the model loaded before in place.
    void loadModels()
    {
        QFETCH(QString, setup);
        QFETCH(QString, vocals);
        QFETCH(QString, title);
        QFETCH(QStringList, textParts);
        QFETCH(bool, vocalsReplaced);

        // Each row gets its own folder, "load-good" or "load-bad", so copies from earlier rows in
        // the shared m_dir do not collide.
        const QString folder = standardFolder("load-" + vocals);
        if (vocals == "bad") {
            // QFile::copy does not overwrite, so the good copy placed by standardFolder has to be
            // removed before the bad model goes in.
            QFile::remove(folder + "/vocals.onnx");
            QFile::copy(m_bad, folder + "/vocals.onnx");
        }
        AVS_MDXNet_ONNX_Strategy engine;
        const QString before =
            TestFixtures::makeOnnxModel(m_dir.path(), "before.onnx", "identity", 8, 12);
        // The engine already holds a Vocals model from a different file, so a successful load must
        // yield a different session, and held records the handle to compare against.
        QVERIFY(engine.loadOxxnModel_Vocals(before.toStdString()));
        const auto held = engine.session(Vocals);

        // Declared after engine, so the page is destroyed first and never points at a destroyed
        // engine.
        AVS_SettingQtWidgetsClass page;
        if (setup != "noEngine")
            page.avs_strategy = &engine;
        BoxCatcher catcher;
        child<QPushButton>(page, "model_load_pushButton")->click();
        // Exactly one box per click, whether the load succeeds or fails.
        QCOMPARE(catcher.boxes.size(), 1);
        const BoxCatcher::Box box = catcher.boxes.first();
        QCOMPARE(box.title, title);
        for (const QString &part : textParts)
            QVERIFY2(box.text.contains(part), qPrintable(box.text));
        // In the bad row the handle stays equal, meaning the engine kept the model it held before
        // the click.
        QCOMPARE(engine.session(Vocals) != held, vocalsReplaced);
        // Instrumental is loaded in every row with an engine, including the one whose Vocals file
        // fails, so one bad file does not stop the other from loading.
        QCOMPARE(engine.isLoadModel(Instrumental), setup != "noEngine");
    }

    // While a separation runs, a load is refused and the engine keeps its models.
    void loadRefusedDuringRun()
    {
        const QString folder = standardFolder("busy");
        FakeLoader loader;
        // Two channels of 352800 samples each, the first filled with 0.1 and the second with
        // zeros.
        loader.channels = {std::vector<double>(44100 * 8, 0.1), std::vector<double>(44100 * 8)};
        std::atomic<bool> stop{false};
        AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
        // Lets the test end the run from this thread once the click has been made.
        engine.stopFlag = &stop;
        const QString heavy =
            TestFixtures::makeOnnxModel(m_dir.path(), "heavy.onnx", "heavy", 256, 16, {"40"});
        // Both types are loaded because the task below asks for Instrumental and Vocals.
        QVERIFY(engine.loadOxxnModel_Instrumental(heavy.toStdString()));
        QVERIFY(engine.loadOxxnModel_Vocals(heavy.toStdString()));
        const auto held = engine.session(Vocals);

        AVS_Task task;
        task.setName("song");
        task.setUrl("/nowhere/song.wav");
        task.mediaType = TaskMediaType::Audio;
        task.outSuffix = "wav";
        task.inTimeMs = 0;
        task.outTimeMs = 8000;
        task.modelTypes = {Instrumental, Vocals};
        task.outDir = m_dir.filePath("busy-out").toStdString();
        // Set to Waiting last, after every field the run reads has been filled in.
        task.set_stateWaiting();
        // The catch lets a cancelled run end the thread quietly; any other exception leaving the
        // thread function would call std::terminate.
        std::thread worker([&] {
            try {
                engine.processTask(task);
            } catch (const OperationCanceledException &) {
            }
        });
        // The second condition keeps the wait from hanging if the run ends before isRunning is
        // seen; wasRunning then reports that case.
        QTRY_VERIFY_WITH_TIMEOUT(engine.isRunning() || task.getState() > TaskState::Start, 10000);

        AVS_SettingQtWidgetsClass page;
        page.avs_strategy = &engine;
        BoxCatcher catcher;
        child<QPushButton>(page, "model_load_pushButton")->click();
        // Read right after the click and before stop, to prove the refusal came during a run; the
        // check waits until after join, because a QVERIFY failure returns early and a joinable
        // std::thread destroyed on return would call std::terminate.
        const bool wasRunning = engine.isRunning();
        stop.store(true);
        worker.join();
        QVERIFY2(wasRunning, "the run ended before the click");
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes.first().title, QString("加载失败"));
        QVERIFY(catcher.boxes.first().text.contains("正在分离"));
        // The refused load leaves the Vocals session unchanged.
        QCOMPARE(engine.session(Vocals), held);
    }

    void verifyModels_data()
    {
        QTest::addColumn<QString>("instrumental");
        QTest::addColumn<QString>("vocals");
        QTest::addColumn<QStringList>("boxes"); // "W:<path>" for a warning, "I:<paths>" a box

        // Warning boxes come before the box listing the loadable files, one warning per unusable
        // file.
        QTest::newRow("both good") << "good"
                                   << "good" << QStringList{"I:instrumental.onnx vocals.onnx"};
        QTest::newRow("bad vocals") << "good"
                                    << "bad" << QStringList{"W:vocals.onnx", "I:instrumental.onnx"};
        QTest::newRow("both bad") << "bad"
                                  << "bad" << QStringList{"W:instrumental.onnx", "W:vocals.onnx"};
        // A plain text file named like a model is warned about just as a bad model is.
        QTest::newRow("text and bad")
            << "text"
            << "bad" << QStringList{"W:instrumental.onnx", "W:vocals.onnx"};
    }

    void verifyModels()
    {
        QFETCH(QString, instrumental);
        QFETCH(QString, vocals);
        QFETCH(QStringList, boxes);

        // The folder name joins both kinds, for example "verify-goodbad", so rows never share
        // files.
        const QString folder = m_dir.filePath("verify-" + instrumental + vocals);
        QDir().mkpath(folder);
        // "good" and "bad" copy a fixture model, "text" writes a non-model file; any other kind
        // would leave no file at all.
        const auto place = [&](const QString &kind, const QString &name) {
            const QString path = folder + "/" + name;
            if (kind == "good" || kind == "bad")
                QFile::copy(kind == "good" ? m_good : m_bad, path);
            if (kind == "text") {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write("not a model\n");
            }
        };
        place(instrumental, "instrumental.onnx");
        place(vocals, "vocals.onnx");
        store().setValue(QSettings_KEY_AVS_model_save_path, folder);
        // Only the Vocals selection is stored, as a full path; the Instrumental list falls back to
        // its standard file name.
        store().setValue(QSettings_KEY_AVS_Vocals_selection_name, folder + "/vocals.onnx");

        AVS_SettingQtWidgetsClass page;
        BoxCatcher catcher;
        child<QPushButton>(page, "verify_pushButton")->click();
        // One box per expected entry, checked in the order the page showed them.
        QCOMPARE(catcher.boxes.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            const BoxCatcher::Box &box = catcher.boxes[i];
            const bool warning = boxes[i].startsWith("W:");
            // Warning boxes carry a title; the box listing loadable files has an empty one.
            QCOMPARE(box.title, warning ? QString("不可加载模型") : QString());
            QVERIFY(box.text.startsWith(warning ? "不可加载模型\n" : "可加载模型\n"));
            // mid(2) drops the "W:" or "I:" tag and the split yields file names;
            // "I:instrumental.onnx vocals.onnx" gives two names, each expected as the full path
            // followed by a newline.
            const QStringList names = boxes[i].mid(2).split(' ');
            for (const QString &name : names)
                QVERIFY2(box.text.contains(folder + "/" + name + "\n"), qPrintable(box.text));
            if (!warning)
                QCOMPARE(box.text.count(folder), names.size());
        }
    }

    // Defaults for new tasks are written by clicks only; unknown stored values stay.
    void defaultsByClicks()
    {
        // There is no radio button for "ogg", and the stored list names only Vocals.
        store().setValue(QSettings_KEY_AVS_OutType_suffix, "ogg");
        store().setValue(QSettings_KEY_AVS_OutType_list, QStringList{"Vocals"});
        AVS_SettingQtWidgetsClass page;
        auto *instrumental = child<QCheckBox>(page, "Instrumental_checkBox");
        auto *vocals = child<QCheckBox>(page, "Vocals_checkBox");
        // The checkboxes follow the stored list rather than their defaults.
        QVERIFY(!instrumental->isChecked());
        QVERIFY(vocals->isChecked());
        QVERIFY(child<QRadioButton>(page, "default_radioButton")->isChecked());
        // The page shows the default button for an unknown suffix but leaves the stored "ogg"
        // untouched until a radio button is clicked.
        QCOMPARE(store().value(QSettings_KEY_AVS_OutType_suffix).toString(), QString("ogg"));

        instrumental->click();
        // The list is rebuilt in a fixed order, Instrumental before Vocals, no matter which box
        // was clicked.
        QCOMPARE(store().value(QSettings_KEY_AVS_OutType_list).toStringList(),
                 (QStringList{"Instrumental", "Vocals"}));
        instrumental->click();
        vocals->click();
        // Unchecking both leaves an empty list.
        QCOMPARE(store().value(QSettings_KEY_AVS_OutType_list).toStringList(), QStringList());

        const QStringList buttons{"mp3_radioButton", "wav_radioButton", "mp4_radioButton",
                                  "default_radioButton"};
        const QStringList values{"mp3", "wav", "mp4", "default"};
        // Each button stores its own value, with "default" stored as a literal string.
        for (int i = 0; i < buttons.size(); ++i) {
            child<QRadioButton>(page, qPrintable(buttons[i]))->click();
            QCOMPARE(store().value(QSettings_KEY_AVS_OutType_suffix).toString(), values[i]);
        }
        // Written before a second page is built, to show the stored suffix is read at
        // construction.
        store().setValue(QSettings_KEY_AVS_OutType_suffix, "wav");
        AVS_SettingQtWidgetsClass again;
        QVERIFY(child<QRadioButton>(again, "wav_radioButton")->isChecked());
    }
};

// QTEST_MAIN creates the application object the page's widgets need and runs each private slot in
// turn.
QTEST_MAIN(TestAvsSettings)
#include "tst_avs_settings.moc"
