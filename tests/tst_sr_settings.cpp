#include "Globals.h"
#include "SR_settingqtwidgetsclass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Empty files (names without a slash) and folders (names ending in "/") under dir.
void makeEntries(const QString &dir, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.endsWith('/')) {
            QVERIFY(QDir(dir).mkpath(entry));
        } else {
            QFile file(dir + "/" + entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}
} // namespace

class TestSrSettings : public QObject
{
    Q_OBJECT

private slots:
    void getFileList_data();
    void getFileList();
    void getFileListMissingFolder();
};

void TestSrSettings::getFileList_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty folder") << QStringList{} << -1 << QStringList{"untouched"};
    QTest::newRow("only folders") << QStringList{"a/", "b.bin/"} << 0 << QStringList{};
    QTest::newRow("pair") << QStringList{"a.bin", "a.param"} << 0 << QStringList{"a"};
    QTest::newRow("bin alone") << QStringList{"a.bin"} << 0 << QStringList{};
    QTest::newRow("param alone") << QStringList{"a.param"} << 0 << QStringList{};
    QTest::newRow("suffix case") << QStringList{"a.BIN", "a.param"} << 0 << QStringList{};
    QTest::newRow("param case") << QStringList{"a.bin", "a.PARAM"} << 0 << QStringList{};
    QTest::newRow("base name case") << QStringList{"A.bin", "a.param"} << 0 << QStringList{};
    QTest::newRow("x.alt.bin") << QStringList{"x.alt.bin", "x.param"} << 0 << QStringList{"x"};
    QTest::newRow("two bins one name")
        << QStringList{"a.bin", "a.alt.bin", "a.param"} << 0 << QStringList{"a", "a"};
    QTest::newRow("folder named b.bin") << QStringList{"b.bin/", "b.param"} << 0 << QStringList{};
    QTest::newRow("order of bin files")
        << QStringList{"b.bin", "b.param", "a.bin", "a.param"} << 0 << QStringList{"a", "b"};
    QTest::newRow("sub-folder not searched")
        << QStringList{"sub/", "sub/c.bin", "sub/c.param", "d.bin", "d.param"} << 0
        << QStringList{"d"};
    QTest::newRow("known models") << QStringList{"realesrgan-x4plus.bin", "realesrgan-x4plus.param",
                                                 "realesr-animevideov3-x2.bin",
                                                 "realesr-animevideov3-x2.param",
                                                 "realesrmodels.zip"}
                                  << 0
                                  << QStringList{"realesr-animevideov3-x2", "realesrgan-x4plus"};
}

void TestSrSettings::getFileList()
{
    QFETCH(QStringList, entries);
    QFETCH(int, result);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeEntries(dir.path(), entries);
    QList<QString> out{"untouched"};
    if (result == 0)
        out.clear();
    QCOMPARE(SR_settingqtwidgetsclass::getFileList(dir.path(), &out), result);
    QCOMPARE(QStringList(out), names);
}

void TestSrSettings::getFileListMissingFolder()
{
    QTemporaryDir dir;
    QList<QString> out{"untouched"};
    QCOMPARE(SR_settingqtwidgetsclass::getFileList(dir.path() + "/gone", &out), -1);
    QCOMPARE(SR_settingqtwidgetsclass::getFileList(QString(), &out), -1);
    QCOMPARE(out, QList<QString>{"untouched"});
}

QTEST_MAIN(TestSrSettings)
#include "tst_sr_settings.moc"
