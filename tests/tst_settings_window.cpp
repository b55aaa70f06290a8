/*
 * Drives the settings window and its general page against the application's real QSettings store,
 * which init clears before every test. Tests click the restore buttons, collect the message boxes
 * through BoxCatcher, and then inspect the store and the model folders under the movies location.
 * Others check the tab layout, the hand-off of the audio separation strategy, and the single
 * global window made by the show functions.
 */
#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_SettingQtWidgetsClass.h"
#include "BoxCatcher.h"
#include "General_settings_Widgets.h"
#include "Globals.h"
#include "SR_settingqtwidgetsclass.h"
#include "SettingSpanelQtWidgetsClass.h"

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

namespace {
// A new QSettings is made on each call, so each read sees what the window last wrote.
QSettings store()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name);
}

QString movies()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}
} // namespace

// The settings window and its general page, with an isolated settings store.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each starts from an empty store.
    void init() { store().clear(); }

    void tabs()
    {
        SettingSpanelQtWidgetsClass window;
        QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        // The window opens on the super-resolution tab (index 2), not on the first tab.
        QCOMPARE(tabs->currentWidget(), window.ui.sr_st_tab);
        QCOMPARE(tabs->tabText(0), QString("通用设置"));
        QCOMPARE(tabs->tabText(1), QString("音乐分离设置"));
        QCOMPARE(tabs->tabText(2), QString("超分辨率设置"));
        QVERIFY(!tabs->tabIcon(1).isNull());
        QCOMPARE(window.windowTitle(), QString("设置"));
        QVERIFY(window.ui.sr_st_tab->isAncestorOf(window.srModelsPage()));
        QVERIFY(window.ui.avs_st_tab->isAncestorOf(window.audioModelsPage()));
        QVERIFY(window.ui.g_st_tab->isAncestorOf(window.generalPage()));

        // The audio page has no strategy until setAvsStrategy passes one down; avsStrategy then
        // returns that same pointer.
        QCOMPARE(window.audioModelsPage()->avs_strategy, nullptr);
        AVS_MDXNet_ONNX_Strategy engine;
        window.setAvsStrategy(&engine);
        QCOMPARE(window.audioModelsPage()->avs_strategy, &engine);
        QCOMPARE(window.avsStrategy(), &engine);
        window.showAudioModelsTab();
        QCOMPARE(tabs->currentWidget(), window.ui.avs_st_tab);
        window.showSrModelsTab();
        QCOMPARE(tabs->currentWidget(), window.ui.sr_st_tab);
    }

    void restore_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");

        QTest::newRow("filled store") << true << "zh_CN"
                                      << "重置成功!请重启软件";
        QTest::newRow("empty store") << false << "zh_CN"
                                     << "重置成功!请重启软件";
        QTest::newRow("English") << true << "es_US"
                                 << "Reset successful! Please restart the software";
    }

    // Restore empties the store and says so once; a new window stores both folders again and
    // makes them when they are gone.
    void restore()
    {
        QFETCH(bool, filled);
        QFETCH(QString, language);
        QFETCH(QString, text);

        QTranslator translator;
        QVERIFY(translator.load(":/i18n/translations/MIRAVO_" + language + ".qm"));
        // The translator is installed before the window exists and stays installed through the
        // click, so the restore message is shown in the row's language.
        QCoreApplication::installTranslator(&translator);
        // Made on the heap so it can be deleted before a second window is built from the emptied
        // store.
        auto *window = new SettingSpanelQtWidgetsClass;
        if (filled) {
            QSettings settings = store();
            settings.setValue(QSettings_KEY_AVS_OutType_suffix, "mp3");
            settings.setValue(QSettings_KEY_SR_Video_OutType, "mov");
            settings.setValue("avs_info/avs_outpath", "/somewhere");
            settings.setValue("info/skipVersion", 1.5);
        } else {
            store().clear();
        }
        // The folders are removed so the second window has to create them again.
        QDir(movies() + "/MIRAVO").removeRecursively();

        BoxCatcher catcher;
        window->findChild<QPushButton *>("restore_pushButton")->click();
        QCoreApplication::removeTranslator(&translator);
        // Exactly one message appears, whether or not the store held anything before.
        QCOMPARE(catcher.texts(), QStringList{text});
        QCOMPARE(store().allKeys(), QStringList());
        delete window;

        // A new window writes both model folder paths back into the empty store and creates the
        // folders.
        SettingSpanelQtWidgetsClass again;
        QCOMPARE(store().value(QSettings_KEY_AVS_model_save_path).toString(),
                 movies() + "/MIRAVO/AVSModel");
        QCOMPARE(store().value(QSettings_KEY_SR_model_save_path).toString(),
                 movies() + "/MIRAVO/SRModel/models");
        QVERIFY(QDir(movies() + "/MIRAVO/AVSModel").exists());
        QVERIFY(QDir(movies() + "/MIRAVO/SRModel/models").exists());
    }

    // A store that cannot be written is reported as a failure, never as success.
    void restoreFailure()
    {
        General_settings_Widgets page;
        store().setValue(QSettings_KEY_AVS_OutType_suffix, "mp3");
        // The store's file is replaced by a directory of the same path, so writing the cleared
        // store fails.
        const QString file = store().fileName();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file)); // a folder where the file must go: no writer gets in

        BoxCatcher catcher;
        page.findChild<QPushButton *>("restore_pushButton")->click();
        // The directory is removed before any check, so a failed check cannot leave it blocking
        // later tests.
        QDir(file).removeRecursively();
        QCOMPARE(catcher.boxes.size(), 1);
        // A failure is shown as a warning box whose text starts with the reset-failure message.
        QCOMPARE(catcher.boxes.first().icon, QMessageBox::Warning);
        QVERIFY2(catcher.boxes.first().text.startsWith("重置失败"),
                 qPrintable(catcher.boxes.first().text));
    }

    void unusedGlobals()
    {
        // The global window pointer starts null.
        QCOMPARE(SETTINGSpanewin_OBJ, nullptr);
        AVS_MDXNet_ONNX_Strategy engine;
        // The first call creates and shows the global window and hands it the engine.
        SHOW_SettingSpanelQtWidgetsClass_AVS_WIN(0, &engine);
        SettingSpanelQtWidgetsClass *first = SETTINGSpanewin_OBJ;
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->avsStrategy(), &engine);
        // A second call reuses the window that already exists instead of making another.
        SHOW_SettingSpanelQtWidgetsClass_WIN(1);
        QCOMPARE(SETTINGSpanewin_OBJ, first);
        // The test deletes the global window and clears the pointer itself, so no later test finds
        // it set.
        delete SETTINGSpanewin_OBJ;
        SETTINGSpanewin_OBJ = nullptr;
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
