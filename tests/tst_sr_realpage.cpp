/*
 * Drives the upscaling page from Start to the written file: the settings point it at the shipped
 * model folder, select the x4 model and set an output folder. A 16x12 PNG is added and Start is
 * clicked. The test then waits up to ten minutes for the run to end, and expects a finished task
 * with one 64x48 file of the same name in the output folder.
 */
#include "Globals.h"
#include "SR_Task.h"
#include "SR_TaskListUI_main.h"
#include "TestFixtures.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// One image from the page's Start through the real upscaler and its shipped model.
class TestSrRealPage : public QObject
{
    Q_OBJECT

private slots:
    void startUpscalesAnImageFourTimes();
};

void TestSrRealPage::startUpscalesAnImageFourTimes()
{
    const QString models = QStringLiteral(MIRAVO_SOURCE_DIR) + "/.deps/upscaler/models";
    QVERIFY(QFile::exists(models + "/realesrgan-x4plus.bin"));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString out = root.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    settings.setValue(QSettings_KEY_SR_model_save_path, models);
    settings.setValue(QSettings_KEY_SR01_selection_model_name, "realesrgan-x4plus");
    settings.setValue("sr_info/sr_outpath", out);
    // Cleared so that no upscaler path left in the environment replaces the real upscaler for this
    // run.
    qunsetenv("MIRAVO_UPSCALER");

    SR_TaskListUI_main page;
    page.add_to_obj({TestFixtures::makeImage(root.path(), "tiny.png", 16, 12)});
    QCOMPARE(page.tasks.size(), size_t(1));
    page.findChild<QPushButton *>("runpushButton")->click();
    QVERIFY(page.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!page.isRunning(), 600000);

    QCOMPARE(page.tasks[0]->getState(), int(TaskState::Finished));
    const QString result = QDir(out).filePath("tiny.png");
    QCOMPARE(page.tasks[0]->getOutFiles(), std::vector<std::string>{result.toStdString()});
    QCOMPARE(QImage(result).size(), QSize(64, 48));
}

QTEST_MAIN(TestSrRealPage)
#include "tst_sr_realpage.moc"
