#include "BoxCatcher.h"
#include "Globals.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_settingqtwidgetsclass.h"
#include "TestFixtures.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// "验证是否可用" of the super-resolution models page with the real upscaler and the real
// realesrgan-x4plus model, on software Vulkan. Slow; the test runs alone.
class TestSrSettingsRealModel : public QObject
{
    Q_OBJECT

private slots:
    void verify()
    {
        const QString models = QStringLiteral(MIRAVO_SOURCE_DIR) + "/.deps/upscaler/models";
        const QString exe = SR_ESRGAN_ncnn_Strategy::defaultUpscalerPath();
        QVERIFY(QFile::exists(exe));
        QVERIFY(QFile::exists(models + "/realesrgan-x4plus.bin"));

        QTemporaryDir scratch;
        const QString problem = TestFixtures::upscalerVulkanProblem(exe, scratch.path());
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));

        QSettings store(ORGANIZATION_Name, APPLICATION_Name);
        store.setValue(QSettings_KEY_SR_model_save_path, models);
        store.setValue(QSettings_KEY_SR01_selection_model_name, "realesrgan-x4plus");
        SR_settingqtwidgetsclass page;
        page.verifyTimeoutMs = 180000; // software Vulkan on a busy machine
        BoxCatcher catcher;
        page.findChild<QPushButton *>("verify_pushButton")->click();
        QCOMPARE(catcher.texts(), QStringList{"可加载模型\nrealesrgan-x4plus"});
    }
};

QTEST_MAIN(TestSrSettingsRealModel)
#include "tst_sr_settings_realmodel.moc"
