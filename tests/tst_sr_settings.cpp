/*
 * Exercises the super-resolution settings page and its model-archive helper: listing model pairs
 * in a folder, the folder and output-type settings, the model trial through a fake upscaler, and
 * unpacking a downloaded zip into the model folder. Helpers in the anonymous namespace build zips
 * through Python, put a slow or failing unzip script first on PATH, and measure event-loop pauses.
 * Before each case, init restores PATH, clears the settings store and unsets the upscaler
 * variables, so no row leaks into the next. Many cases start an action and then act from a 20 ms
 * timer once the child has logged its pid: they quit, close, delete the page or send input while
 * the page waits.
 */
#include "BoxCatcher.h"
#include "DownloadListOBJ.h"
#include "DownloadTool.h"
#include "Globals.h"
#include "MainWindow.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_ModelArchive.h"
#include "SR_settingqtwidgetsclass.h"
#include "TestFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

#include <unistd.h>

namespace {
// Empty files (names without a slash) and folders (names ending in "/") under dir.
void makeEntries(const QString &dir, const QStringList &entries)
{
    // A trailing slash makes a folder, parents included; any other name is opened for writing and
    // closed at scope end, which leaves an empty file. A failing QVERIFY records the failure but
    // returns only from this helper, so the caller carries on until its own next check.
    for (const QString &entry : entries) {
        if (entry.endsWith('/')) {
            QVERIFY(QDir(dir).mkpath(entry));
        } else {
            QFile file(dir + "/" + entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}
// Each call opens the application's own settings, the same store the page reads and writes, so a
// value set here is what a page built afterwards sees.
QSettings store()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name);
}

// A missing name aborts the whole run through qFatal, so a renamed widget shows up as a fatal
// message rather than as a null pointer used later.
template<typename T> T *child(QWidget &page, const char *name)
{
    T *widget = page.findChild<T *>(name);
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The texts in index order, so the model list can be compared with a QStringList as a whole.
QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Returns an empty array both for an empty file and for one that cannot be opened, so a comparison
// against expected content cannot tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip archive made by Python's zipfile, so that any entry name, links included, can be
// written. Each entry is {name, kind, data[, declared size]}: kind "file" (data is the content),
// "link" (data is the target), "dir", "zeros" (data is a number of zero bytes, deflated) or
// "encrypted" (a file whose entry says it is encrypted); a declared size replaces the entry's
// unpacked size in its headers, so an archive can claim more, or less, than it holds.
bool makeZip(const QString &path, const QList<QStringList> &entries)
{
    // Each entry becomes a JSON array of strings; the whole list goes to the script as its second
    // argument, and the archive path as its first.
    QJsonArray list;
    for (const QStringList &entry : entries)
        list.append(QJsonArray::fromStringList(entry));
    // zipfile writes the archive, with its deflate compressor swapped for Zeros. Then each central
    // directory record is matched to its entry by name, so names must be unique. For an encrypted
    // entry the flag bit is set and the data length written as its size; a declared size
    // overwrites that field in both headers. A zeros entry of 3145724 bytes goes in as two 1 MiB
    // pieces and one of 1048572 bytes, so only two piece sizes are ever compressed.
    const char *script = R"(
import json, stat, struct, sys, zipfile, zlib
class Zeros:
    # Every piece ends with a full flush, which forgets what came before: equal pieces of zeros
    # compress to equal bytes, so gigabytes of them are compressed once per piece size.
    def __init__(self):
        self.z, self.done = zlib.compressobj(9, zlib.DEFLATED, -15), {}
    def compress(self, data):
        if len(data) not in self.done:
            self.done[len(data)] = self.z.compress(data) + self.z.flush(zlib.Z_FULL_FLUSH)
        return self.done[len(data)]
    def flush(self):
        return self.z.flush()
zipfile._get_compressor = lambda kind, level=None: Zeros() if kind == zipfile.ZIP_DEFLATED else None
entries = [e + [None] * (4 - len(e)) for e in json.loads(sys.argv[2])]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, kind, data, declared in entries:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        mode = {'link': stat.S_IFLNK | 0o777, 'dir': stat.S_IFDIR | 0o755}
        info.external_attr = mode.get(kind, stat.S_IFREG | 0o644) << 16
        if kind == 'zeros':
            info.compress_type = zipfile.ZIP_DEFLATED
            with z.open(info, 'w') as out:
                left = int(data)
                while left:
                    out.write(bytes(min(left, 1 << 20)))
                    left -= min(left, 1 << 20)
            continue
        elif kind == 'encrypted':
            data = bytes(range(12)) + data.encode() # the cipher header comes first
        z.writestr(info, data)
raw = bytearray(open(sys.argv[1], 'rb').read())
found = {e[0]: e for e in entries}
at = raw.find(b'PK\x01\x02')
while at >= 0:
    length = struct.unpack_from('<H', raw, at + 28)[0]
    name, kind, data, declared = found[raw[at + 46:at + 46 + length].decode()]
    local = struct.unpack_from('<I', raw, at + 42)[0]
    for header, flags, size in ((at, 8, 24), (local, 6, 22)):
        if kind == 'encrypted':
            raw[header + flags] |= 1
            struct.pack_into('<I', raw, header + size, len(data.encode()))
        if declared is not None:
            struct.pack_into('<I', raw, header + size, int(declared))
    at = raw.find(b'PK\x01\x02', at + 46 + length)
open(sys.argv[1], 'wb').write(raw)
)";
    // Succeeds only if python3 starts, exits 0 within two minutes and the file exists; if python3
    // cannot start, waitForFinished returns false.
    QProcess python;
    python.start("python3",
                 {"-c", script, path,
                  QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
    return python.waitForFinished(120000) && python.exitCode() == 0 && QFile::exists(path);
}

// A model pair and then count - 2 small files: an archive of count entries.
QList<QStringList> manyEntries(int count)
{
    // With count 1000 this gives a.bin, a.param and notes/2.txt up to notes/999.txt: 998 notes,
    // 1000 entries in all, the count the unpack rows accept. With 1001 the last note is
    // notes/1000.txt.
    QList<QStringList> entries{{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}};
    for (int i = 2; i < count; ++i)
        entries.append({QString("notes/%1.txt").arg(i), "file", "x"});
    return entries;
}

// Beats every 20 ms on the GUI thread and keeps the longest time between two beats: the
// longest pause of the event loop while it lives.
class Heartbeat
{
public:
    Heartbeat()
    {
        // A precise timer keeps Qt from stretching the 20 ms period, so the gaps measure the event
        // loop and not timer slack.
        m_timer.setTimerType(Qt::PreciseTimer);
        // Each tick records the gap since the previous one; with a 20 ms period, anything well
        // above 20 ms is time the loop spent without running timers.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(20);
    }
    // Also counts the time since the last tick, so a loop that is still stalled when this is read
    // reports that stall too, not only finished ones.
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Counts the message boxes shown, also one whose loop ends at once because the application is
// quitting.
class ShownBoxes : public QObject
{
public:
    // Installed on the application, so it sees the Show event of every message box, whatever
    // widget or loop shows it.
    ShownBoxes() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Counting at Show rather than at exec is why a box whose loop ends at once still counts.
        // Returning false passes every event on unchanged.
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(object))
            ++count;
        return false;
    }
};

// An unzip on PATH (in dir) that runs the real one, logging "pid" and "start", sleeping, then
// unpacking ("unpacked"), sleeping again and logging "end"; listings go straight to the real
// one.
bool slowUnzip(const QString &dir, const QString &log, int sleepBefore, int sleepAfter)
{
    // Listing calls (-Z and its variants) exec the real unzip at once, so only unpacking runs are
    // slowed and logged. The real unzip's exit status is kept and returned after the second sleep.
    const QString real = QStandardPaths::findExecutable("unzip");
    const QString body = QString("case \"$1\" in -Z*) exec %1 \"$@\";; esac\n"
                                 "echo pid $$ >> %2; echo start >> %2\n"
                                 "sleep %3; %1 \"$@\"; status=$?; echo unpacked >> %2\n"
                                 "sleep %4\n"
                                 "echo end >> %2; exit $status")
                             .arg(real, log)
                             .arg(sleepBefore)
                             .arg(sleepAfter);
    if (real.isEmpty() || TestFixtures::makeScript(dir, "unzip", body).isEmpty())
        return false;
    // Prepending dir makes the script named unzip the first one found. init puts PATH back before
    // the next case.
    qputenv("PATH", (dir + ":").toUtf8() + qgetenv("PATH"));
    return true;
}

// The lines of a child's log.
QStringList logLines(const QString &path)
{
    // Empty pieces are dropped, so a trailing newline adds no line.
    return QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
}

// The pid a child wrote to its log; 0 before it did.
qint64 loggedPid(const QString &path)
{
    // The first pid line wins; toLongLong gives 0 for text that is not a number, the same answer
    // as no line yet.
    for (const QString &line : logLines(path)) {
        if (line.startsWith("pid "))
            return line.mid(4).toLongLong();
    }
    return 0;
}

// The child of a wait, logging its pid to log: for an unpacking a stand-in unzip on PATH that
// sleeps unzipSleepS seconds first; for a trial the stand-in upscaler over a model in folder,
// MIRAVO_FAKE_UPSCALER_DELAY_MS apart between its reports, or never answering for "hang". The
// store points at folder.
bool standInChild(bool unpack, const QString &root, const QString &folder, const QString &log,
                  int unzipSleepS, const QByteArray &upscalerDelayMs)
{
    // An unpacking changes only PATH here; the archive and the download signal are left to the
    // caller.
    if (unpack) {
        if (!slowUnzip(root, log, unzipSleepS, 0))
            return false;
    } else {
        // The fake upscaler is chosen through MIRAVO_UPSCALER. The variables set here stay set
        // until init clears them for the next case.
        TestFixtures::makeFakeUpscalerModel(folder, "fakemodel");
        qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toUtf8());
        // hang and a delay exclude each other: for hang the delay variable is never set.
        if (upscalerDelayMs == "hang")
            qputenv("MIRAVO_FAKE_UPSCALER_HANG", "1");
        else
            qputenv("MIRAVO_FAKE_UPSCALER_DELAY_MS", upscalerDelayMs);
        qputenv("MIRAVO_FAKE_UPSCALER_LOG", log.toUtf8());
    }
    // Stored before the caller builds the page, which reads the model folder from the store when
    // it is constructed.
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    return true;
}

// The machine's own pace: the longest pause of an idle event loop over a second.
qint64 idlePauseMs()
{
    // Runs the event loop for one second with nothing else to do; windowKeepsPainting uses the
    // result as the baseline that tells a busy machine from a stalled page.
    Heartbeat heartbeat;
    QTest::qWait(1000);
    return heartbeat.longestMs();
}

} // namespace

class TestSrSettings : public QObject
{
    Q_OBJECT

private slots:
    void getFileList_data();
    void getFileList();
    void getFileListMissingFolder();

    // Declared after the getFileList cases, but Qt runs initTestCase first whatever the order.
    void initTestCase();
    void init();
    void construction();
    void folderRule_data();
    void folderRule();
    void scaleLabel();
    void outputTypes_data();
    void outputTypes();
    void verifyWithStandIn();
    void platformCommand_data();
    void platformCommand();
    void toolTimeLimit();
    void toolHasNoTerminal();
    void unpack_data();
    void unpack();
    void unpackRefused_data();
    void unpackRefused();
    void unpackWithUnzipCommand_data();
    void unpackWithUnzipCommand();
    void unpackDiskFull_data();
    void unpackDiskFull();
    void windowKeepsPainting_data();
    void windowKeepsPainting();
    void eventsDuringTheWait_data();
    void eventsDuringTheWait();
    void closeDuringTheWait_data();
    void closeDuringTheWait();
    void inputDuringTheWait_data();
    void inputDuringTheWait();
    void releaseDuringTheWait_data();
    void releaseDuringTheWait();
    void downloadFinishedWhileUnpacking();

private:
    // Lives for the whole run, so folders made in it stay for later cases; each case uses its own
    // sub-path.
    QTemporaryDir m_dir;
    // PATH as the run began; slowUnzip and unpackDiskFull prepend script folders, and init
    // restores this value.
    QByteArray m_path;
};

void TestSrSettings::getFileList_data()
{
    // result is getFileList's return value. names is the list afterwards: for -1 it stays at its
    // single untouched item, for 0 it is filled from empty.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("names");

    // An empty folder returns -1, like a missing one, and leaves the list alone, while a folder
    // holding only sub-folders returns 0.
    QTest::newRow("empty folder") << QStringList{} << -1 << QStringList{"untouched"};
    QTest::newRow("only folders") << QStringList{"a/", "b.bin/"} << 0 << QStringList{};
    // A name is listed only when a .bin file and a .param file exist for it. Suffixes and base
    // names are matched case-sensitively, and a folder named b.bin does not count.
    QTest::newRow("pair") << QStringList{"a.bin", "a.param"} << 0 << QStringList{"a"};
    QTest::newRow("bin alone") << QStringList{"a.bin"} << 0 << QStringList{};
    QTest::newRow("param alone") << QStringList{"a.param"} << 0 << QStringList{};
    QTest::newRow("suffix case") << QStringList{"a.BIN", "a.param"} << 0 << QStringList{};
    QTest::newRow("param case") << QStringList{"a.bin", "a.PARAM"} << 0 << QStringList{};
    QTest::newRow("base name case") << QStringList{"A.bin", "a.param"} << 0 << QStringList{};
    // The rows show that the name runs to the first dot and that each .bin file gives one entry,
    // so a.bin and a.alt.bin with a.param list a twice.
    QTest::newRow("x.alt.bin") << QStringList{"x.alt.bin", "x.param"} << 0 << QStringList{"x"};
    QTest::newRow("two bins one name")
        << QStringList{"a.bin", "a.alt.bin", "a.param"} << 0 << QStringList{"a", "a"};
    QTest::newRow("folder named b.bin") << QStringList{"b.bin/", "b.param"} << 0 << QStringList{};
    // Names come out in ascending order, whatever order the files were made in.
    QTest::newRow("order of bin files")
        << QStringList{"b.bin", "b.param", "a.bin", "a.param"} << 0 << QStringList{"a", "b"};
    // Only the folder itself is searched; the pair under sub/ is not listed.
    QTest::newRow("sub-folder not searched")
        << QStringList{"sub/", "sub/c.bin", "sub/c.param", "d.bin", "d.param"} << 0
        << QStringList{"d"};
    // The zip lying in the folder is ignored; the two model names come out sorted.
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
    // The -1 rows start with one item, to show the list is left untouched; the 0 rows start empty,
    // so the names can be compared as a whole.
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
    // A path that does not exist and an empty path both give -1 and leave the list untouched.
    QCOMPARE(SR_settingqtwidgetsclass::getFileList(dir.path() + "/gone", &out), -1);
    QCOMPARE(SR_settingqtwidgetsclass::getFileList(QString(), &out), -1);
    QCOMPARE(out, QList<QString>{"untouched"});
}

void TestSrSettings::initTestCase()
{
    // Saved once, before any case can change PATH.
    m_path = qgetenv("PATH");
}

void TestSrSettings::init()
{
    qputenv("PATH", m_path);
    // Clearing the store gives every case the empty store that a first start of the application
    // sees.
    store().clear();
    qunsetenv("MIRAVO_UPSCALER");
    qunsetenv("MIRAVO_FAKE_UPSCALER_DELAY_MS");
    qunsetenv("MIRAVO_FAKE_UPSCALER_LOG");
    qunsetenv("MIRAVO_FAKE_UPSCALER_HANG");
}

// The default folder is made and stored on an empty store; a stored folder that is gone is
// not made again; the stored model name always ends as one found in the folder, or empty.
void TestSrSettings::construction()
{
    // The default model folder the page is expected to make under the user's Movies location.
    const QString standard =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/MIRAVO/SRModel/models";
    {
        SR_settingqtwidgetsclass page;
        QVERIFY(QDir(standard).exists());
        QCOMPARE(store().value(QSettings_KEY_SR_model_save_path).toString(), standard);
        QCOMPARE(child<QLabel>(page, "model_save_path_label")->text(), standard);
        QVERIFY(store().contains(QSettings_KEY_SR01_selection_model_name));
        QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(), QString());
        // No model is selected yet, so the label shows the same text scaleLabel expects for a name
        // without a scale.
        QCOMPARE(child<QLabel>(page, "scaled_label")->text(), QString("未知"));
        // A single download entry, saving into the model folder, fetches an archive named
        // realesrmodels.zip.
        QCOMPARE(page.downloadEntries().size(), 1);
        QCOMPARE(page.downloadEntries().first()->savePath, standard);
        QVERIFY(page.downloadEntries().first()->url.endsWith("/realesrmodels.zip"));
        // The help button shows exactly one box, whose text names the models folder.
        BoxCatcher catcher;
        child<QPushButton>(page, "model_path_help_pushButton")->click();
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes.first().title, QString("提醒"));
        QVERIFY(catcher.boxes.first().text.contains("models"));
    }

    // A stored folder that no longer exists is not made again, and the selection stored with it is
    // emptied.
    const QString gone = m_dir.filePath("gone/models");
    store().setValue(QSettings_KEY_SR_model_save_path, gone);
    store().setValue(QSettings_KEY_SR01_selection_model_name, "realesrgan-x4plus");
    {
        SR_settingqtwidgetsclass page;
        QVERIFY(!QDir(gone).exists());
        QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(), QString());
    }

    const QString folder = m_dir.filePath("construction/models");
    QDir().mkpath(folder);
    // Each QFile is opened and destroyed within the statement, which leaves an empty file; two
    // pairs give the names b and c.
    for (const char *name : {"b.bin", "b.param", "c.bin", "c.param"})
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    store().setValue(QSettings_KEY_SR01_selection_model_name, "c");
    {
        SR_settingqtwidgetsclass page;
        auto *combo = child<QComboBox>(page, "model_Instrumental_selection_comboBox");
        QCOMPARE(items(combo), (QStringList{"b", "c"}));
        // The stored choice c becomes current; moving to index 0 writes b to the store at once.
        QCOMPARE(combo->currentText(), QString("c"));
        combo->setCurrentIndex(0);
        QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(), QString("b"));
    }
    // A stored name missing from the folder is replaced at construction by the first listed model,
    // b.
    store().setValue(QSettings_KEY_SR01_selection_model_name, "not-there");
    SR_settingqtwidgetsclass page;
    QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(), QString("b"));
}

void TestSrSettings::folderRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");

    // The stored column is the folder the page should end with; the chosen folder is made
    // beforehand so the dialog can open it.
    QTest::newRow("named models") << "a/models"
                                  << "a/models";
    QTest::newRow("other name") << "foo"
                                << "foo/models";
    // The name check is case-sensitive: Models is not models, so it gets its own models
    // sub-folder.
    QTest::newRow("case differs") << "Models"
                                  << "Models/models";
}

// The folder dialog: a folder not named "models" gets a "models" sub-folder, which is stored,
// shown, listed and given to the download entry.
void TestSrSettings::folderRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(chosen)));
    // The expected folder is made and given a model pair in advance, so the list shows
    // realesrgan-x4plus only if the page lists that folder.
    QDir().mkpath(root.filePath(stored));
    for (const char *name : {"realesrgan-x4plus.bin", "realesrgan-x4plus.param"})
        QFile(root.filePath(stored) + "/" + name).open(QIODevice::WriteOnly);

    SR_settingqtwidgetsclass page;
    bool seen = false;
    // Called for each modal widget. Only the first file dialog is handled: it is pointed at the
    // chosen folder and accepted through the queue, so accept arrives while the dialog's own loop
    // runs.
    BoxCatcher catcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || seen)
            return;
        seen = true;
        QCOMPARE(dialog->windowTitle(), QString("选择保存目录"));
        dialog->setDirectory(root.filePath(chosen)); // nothing selected: the folder itself
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    child<QPushButton>(page, "model_save_path_pushButton")->click();
    QVERIFY(seen);
    // The page keeps an absolute path; QDir resolves the expected one the same way before the
    // comparison.
    const QString expected = QDir(root.filePath(stored)).absolutePath();
    QCOMPARE(page.modelFolder(), expected);
    QCOMPARE(store().value(QSettings_KEY_SR_model_save_path).toString(), expected);
    QCOMPARE(child<QLabel>(page, "model_save_path_label")->text(), expected);
    QCOMPARE(page.downloadEntries().first()->savePath, expected);
    QCOMPARE(items(child<QComboBox>(page, "model_Instrumental_selection_comboBox")),
             QStringList{"realesrgan-x4plus"});
    // With one model listed, the selection is stored as that model.
    QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(),
             QString("realesrgan-x4plus"));
}

void TestSrSettings::scaleLabel()
{
    // Three pairs; sorted, custom comes first, and its name holds no scale.
    const QString folder = m_dir.filePath("scale/models");
    QDir().mkpath(folder);
    for (const char *name : {"realesr-animevideov3-x3", "realesrgan-x4plus-anime", "custom"}) {
        QFile(folder + "/" + name + ".bin").open(QIODevice::WriteOnly);
        QFile(folder + "/" + name + ".param").open(QIODevice::WriteOnly);
    }
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    SR_settingqtwidgetsclass page;
    auto *combo = child<QComboBox>(page, "model_Instrumental_selection_comboBox");
    auto *label = child<QLabel>(page, "scaled_label");
    QCOMPARE(combo->currentText(), QString("custom"));
    QCOMPARE(label->text(), QString("未知"));
    combo->setCurrentText("realesr-animevideov3-x3");
    // The label reads [ xN], with a space; the two names carry -x3 and -x4.
    QCOMPARE(label->text(), QString("[ x3]"));
    combo->setCurrentText("realesrgan-x4plus-anime");
    QCOMPARE(label->text(), QString("[ x4]"));
    // Changing the current text also stores the selection.
    QCOMPARE(store().value(QSettings_KEY_SR01_selection_model_name).toString(),
             QString("realesrgan-x4plus-anime"));
}

void TestSrSettings::outputTypes_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("videoButton");
    QTest::addColumn<QString>("imageButton");

    // With nothing stored, default and png are checked.
    QTest::newRow("absent") << QString() << QString() << "video_radioButton_default"
                            << "image_radioButton_png";
    QTest::newRow("mov and jpg") << "mov"
                                 << "jpg"
                                 << "video_radioButton_mov"
                                 << "image_radioButton_jpg";
    QTest::newRow("mp4 and png") << "mp4"
                                 << "png"
                                 << "video_radioButton_mp4"
                                 << "image_radioButton_png";
    // Upper-case values match no button, so the defaults are checked, while the stored values stay
    // as written.
    QTest::newRow("upper case") << "MP4"
                                << "JPG"
                                << "video_radioButton_default"
                                << "image_radioButton_png";
}

// Stored types show exactly (case-sensitive); nothing is stored until a click.
void TestSrSettings::outputTypes()
{
    QFETCH(QString, video);
    QFETCH(QString, image);
    QFETCH(QString, videoButton);
    QFETCH(QString, imageButton);
    // Both types are stored only when the row has a video value; in these rows that means both or
    // neither.
    if (!video.isEmpty()) {
        store().setValue(QSettings_KEY_SR_Video_OutType, video);
        store().setValue(QSettings_KEY_SR_Image_OutType, image);
    }
    SR_settingqtwidgetsclass page;
    QVERIFY(child<QRadioButton>(page, qPrintable(videoButton))->isChecked());
    QVERIFY(child<QRadioButton>(page, qPrintable(imageButton))->isChecked());
    // Construction writes nothing: the store still holds what the row put there, nothing for the
    // absent row.
    QCOMPARE(store().value(QSettings_KEY_SR_Video_OutType).toString(), video);

    // Each click stores its button's value at once; the default button stores the word default.
    const QList<QPair<QString, QString>> clicks{{"video_radioButton_mov", "mov"},
                                                {"video_radioButton_mp4", "mp4"},
                                                {"video_radioButton_default", "default"}};
    for (const auto &[button, value] : clicks) {
        child<QRadioButton>(page, qPrintable(button))->click();
        QCOMPARE(store().value(QSettings_KEY_SR_Video_OutType).toString(), value);
    }
    child<QRadioButton>(page, "image_radioButton_jpg")->click();
    QCOMPARE(store().value(QSettings_KEY_SR_Image_OutType).toString(), QString("jpg"));
    child<QRadioButton>(page, "image_radioButton_png")->click();
    QCOMPARE(store().value(QSettings_KEY_SR_Image_OutType).toString(), QString("png"));
}

// The trial through the stand-in upscaler: one box per click, "可加载模型" or the warning with
// the reason.
void TestSrSettings::verifyWithStandIn()
{
    // The fake model folder is made and stored before the page exists, and MIRAVO_UPSCALER sends
    // the trial to the fake program.
    const QString folder =
        TestFixtures::makeFakeUpscalerModel(m_dir.filePath("fake/models"), "fakemodel");
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toUtf8());
    SR_settingqtwidgetsclass page;
    {
        BoxCatcher catcher;
        // The click returns only after the trial, since the box has already been caught when it
        // returns.
        child<QPushButton>(page, "verify_pushButton")->click();
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes.first().text, QString("可加载模型\nfakemodel"));
    }
    // With a fail count of zero the fake program fails, and the expected box text carries the exit
    // code 3 and the program's own message.
    qputenv("MIRAVO_FAKE_UPSCALER_FAIL_AFTER", "0");
    {
        BoxCatcher catcher;
        child<QPushButton>(page, "verify_pushButton")->click();
        // Cleared straight after the click so that it cannot reach any later trial.
        qunsetenv("MIRAVO_FAKE_UPSCALER_FAIL_AFTER");
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes.first().title, QString("不可加载模型"));
        QCOMPARE(
            catcher.boxes.first().text,
            QString("不可加载模型\nfakemodel\n放大程序出错退出,代码 3 (failing after 0 files)"));
    }
    // With the pair removed, the refresh button empties the list, and a trial then fails with a
    // box that names no model.
    QFile::remove(folder + "/fakemodel.bin");
    QFile::remove(folder + "/fakemodel.param");
    child<QPushButton>(page, "model_up_pushButton")->click();
    BoxCatcher catcher;
    child<QPushButton>(page, "verify_pushButton")->click();
    QCOMPARE(catcher.texts(), QStringList{"不可加载模型\n\n没有选择模型"});
}

void TestSrSettings::platformCommand_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // unzip gets an empty password through -P, so an encrypted entry fails instead of asking, and
    // it unpacks into the destination given with -d.
    const QStringList unzip{"-P", "", "-d", "/m", "/m/a.zip"};
    const QStringList powershell{"-Command", "Expand-Archive",   "-Path",
                                 "/m/a.zip", "-DestinationPath", "/m"};
    // Only a mac product with a darwin kernel, in any letter case, gets unzip, and windows gets
    // PowerShell's Expand-Archive. Any other pair gets an empty program and no arguments.
    QTest::newRow("macos") << "macos"
                           << "darwin"
                           << "unzip" << unzip;
    QTest::newRow("macOS upper case") << "MacOS"
                                      << "Darwin"
                                      << "unzip" << unzip;
    QTest::newRow("mac without darwin") << "macos"
                                        << "linux" << QString() << QStringList{};
    QTest::newRow("windows") << "windows"
                             << "winnt"
                             << "powershell" << powershell;
    QTest::newRow("debian") << "debian"
                            << "linux" << QString() << QStringList{};
}

void TestSrSettings::platformCommand()
{
    QFETCH(QString, product);
    QFETCH(QString, kernel);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // The command is built from the names passed in, not from the running system, so every
    // platform can be tested here.
    const auto command = SR_ModelArchive::platformCommand(product, kernel, "/m/a.zip", "/m");
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
}

void TestSrSettings::toolTimeLimit()
{
    // sleep 30 under a 200 ms limit must end as Timeout, while a program that cannot start ends as
    // ToolFailed.
    const auto result = SR_ModelArchive::runTool({"sleep", {"30"}}, 200);
    QCOMPARE(int(result.failure), int(SR_ModelArchive::Failure::Timeout));
    const auto missing = SR_ModelArchive::runTool({"no-such-tool-here", {}}, 1000);
    QCOMPARE(int(missing.failure), int(SR_ModelArchive::Failure::ToolFailed));
}

// The unpacker gets neither standard input nor a terminal: it leads a session of its own, so
// unzip cannot ask for a password on /dev/tty, and an encrypted archive fails at once.
void TestSrSettings::toolHasNoTerminal()
{
    // Field 6 of /proc/self/stat is the session id; cut shares the shell's session, so it equals
    // $$ only if the shell leads its session. read must also fail, so nothing arrives on standard
    // input.
    const auto alone = SR_ModelArchive::runTool(
        {"sh", {"-c", "[ \"$(cut -d' ' -f6 /proc/self/stat)\" = $$ ] && ! read -r line"}}, 5000);
    QVERIFY2(alone.ok(), qPrintable(alone.detail));

    QTemporaryDir root;
    const QString zip = root.filePath("locked.zip");
    // Both entries are marked encrypted, so unzip needs a password for each one.
    QVERIFY(makeZip(zip, {{"a.bin", "encrypted", "new a"}, {"a.param", "encrypted", "new a"}}));
    // The tool alone, without the listing's check in front of it.
    const auto command = SR_ModelArchive::platformCommand("macos", "darwin", zip, root.path());
    // Run by itself, unzip tries the empty password on each entry; with no terminal to ask for
    // another, the call ends well within five seconds.
    const auto locked = SR_ModelArchive::runTool(command, 5000);
    QCOMPARE(int(locked.failure), int(SR_ModelArchive::Failure::ToolFailed));
    QCOMPARE(locked.exitCode, 82); // every entry skipped for a bad password
    QVERIFY(!QFile::exists(root.filePath("a.bin")));
}

void TestSrSettings::unpack_data()
{
    QTest::addColumn<QList<QStringList>>("entries");
    QTest::addColumn<QString>("box"); // part of the failure box; empty: no box

    // readme.txt is not copied: only model files are taken from the archive.
    QTest::newRow("flat pairs") << QList<QStringList>{{"a.bin", "file", "new a"},
                                                      {"a.param", "file", "new a"},
                                                      {"readme.txt", "file", "text"}}
                                << QString();
    // models/a.* land flat in the model folder, while x/y/deep.* do not appear there.
    QTest::newRow("pairs in a sub-folder")
        << QList<QStringList>{{"models/", "dir", ""},
                              {"models/a.bin", "file", "new a"},
                              {"models/a.param", "file", "new a"},
                              {"x/y/deep.bin", "file", "deep"},
                              {"x/y/deep.param", "file", "deep"}}
        << QString();
    QTest::newRow("1000 entries, the most allowed") << manyEntries(1000) << QString();
    QTest::newRow("no models") << QList<QStringList>{{"readme.txt", "file", "text"}}
                               << "压缩包中没有模型文件";
    // The empty row makes the test write an HTML page under the zip's name instead of an archive.
    QTest::newRow("not an archive") << QList<QStringList>{} << "解压失败:";
}

// A finished download is unpacked from the entry's save path into the model folder; older
// files (and links) are replaced without a prompt, the archive stays, the list is refilled.
void TestSrSettings::unpack()
{
    QFETCH(QList<QStringList>, entries);
    QFETCH(QString, box);

    // The folder starts with an old pair, an old a.bin, and a.param as a link to a file outside. A
    // good unpack replaces the link with a file instead of writing through it, so outside/target
    // keeps its content in every row.
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString outside = root.filePath("outside");
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    for (const char *name : {"old.bin", "old.param", "a.bin"}) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QFile target(outside + "/target");
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    QVERIFY(QFile::link(outside + "/target", folder + "/a.param"));
    store().setValue(QSettings_KEY_SR_model_save_path, folder);

    SR_settingqtwidgetsclass page;
    // Gives the unpacking 20 s in this case.
    page.unpackTimeoutMs = 20000;
    DownloadListOBJ *entry = page.downloadEntries().first();
    // Where the download leaves it; the entry moves it into its save folder.
    if (entries.isEmpty()) { // a damaged download
        // HTML bytes under the archive's name, as a server's error page would leave behind.
        QFile damaged(entry->tmpPath + "/realesrmodels.zip");
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("<html>not found</html>");
    } else {
        QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip", entries));
    }
    BoxCatcher catcher;
    emit entry->tool->sigDownloadFinished();
    // Waits for either outcome, a box or the new a.bin, then checks which of the two it was.
    QTRY_VERIFY(!catcher.boxes.isEmpty() || readAll(folder + "/a.bin") == "new a");
    QCOMPARE(catcher.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(catcher.boxes.first().title, QString("解压失败"));
        QVERIFY2(catcher.boxes.first().text.contains(box), qPrintable(catcher.boxes.first().text));
    } else {
        QCOMPARE(readAll(folder + "/a.bin"), QByteArray("new a"));
        QVERIFY(!QFileInfo(folder + "/a.param").isSymLink());
        QCOMPARE(readAll(folder + "/a.param"), QByteArray("new a"));
        QVERIFY(!QFile::exists(folder + "/readme.txt"));
        QVERIFY(!QFile::exists(folder + "/deep.bin"));
    }
    QCOMPARE(readAll(outside + "/target"), QByteArray("keep"));
    QVERIFY(QFile::exists(folder + "/realesrmodels.zip"));
    // old is listed in every row; a is listed even after a failure, since the old a.bin and the
    // linked a.param already make a pair.
    QCOMPARE(items(child<QComboBox>(page, "model_Instrumental_selection_comboBox")),
             (QStringList{"a", "old"}));
    // A name starting with .unpack would be the page's work folder left behind.
    const QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : left)
        QVERIFY2(!name.startsWith(".unpack"), qPrintable(name)); // the work folder is gone
}

void TestSrSettings::unpackRefused_data()
{
    QTest::addColumn<QList<QStringList>>("entries");
    QTest::addColumn<QString>("box"); // part of the box's text

    const QString unsafe = "不安全";
    // A link named evil points outside, then a file comes under evil/: unpacking in order would
    // write through the link.
    QTest::newRow("link then a file through it")
        << QList<QStringList>{{"evil", "link", "OUTSIDE"},
                              {"evil/x.bin", "file", "bad"},
                              {"x.param", "file", "bad"}}
        << unsafe;
    QTest::newRow("dot dot") << QList<QStringList>{{"../x.bin", "file", "bad"},
                                                   {"x.param", "file", "bad"}}
                             << unsafe;
    QTest::newRow("nested dot dot")
        << QList<QStringList>{{"a/../../x.bin", "file", "bad"}, {"x.param", "file", "bad"}}
        << unsafe;
    // The test replaces OUTSIDE with the outside folder's absolute path, so this entry name is
    // absolute.
    QTest::newRow("absolute") << QList<QStringList>{{"OUTSIDE/x.bin", "file", "bad"},
                                                    {"x.param", "file", "bad"}}
                              << unsafe;
    QTest::newRow("link to a model file")
        << QList<QStringList>{{"x.bin", "link", "OUTSIDE/secret"}, {"x.param", "file", "bad"}}
        << unsafe;
    QTest::newRow("encrypted") << QList<QStringList>{{"x.bin", "encrypted", "bad"},
                                                     {"x.param", "encrypted", "bad"}}
                               << "密码保护";
    // One more entry than manyEntries(1000), which unpack accepts; the box gives the count.
    QTest::newRow("1001 entries") << manyEntries(1001) << "1001个条目";
    QTest::newRow("declares 3 GiB")
        << QList<QStringList>{{"x.bin", "file", "bad", "3221225472"}, {"x.param", "file", "bad"}}
        << "3221225475字节"; // with the 3 bytes of x.param
    // Two declared sizes of 1100000000 bytes add up to 2200000000, over 2 GiB (2147483648), though
    // neither is over it alone.
    QTest::newRow("adds up to more than 2 GiB")
        << QList<QStringList>{{"x.bin", "file", "bad", "1100000000"},
                              {"x.param", "file", "bad", "1100000000"}}
        << "2200000000字节";
    // 20000000 zero bytes whose headers claim 100: only what actually comes out shows the excess,
    // not the listed sizes.
    QTest::newRow("unpacks more than it declares")
        << QList<QStringList>{{"x.bin", "zeros", "20000000", "100"}, {"x.param", "file", "bad"}}
        << unsafe;
}

// An unsafe, encrypted or oversized archive is refused as a whole, every time, within the wait
// for the box: nothing is written outside the model folder, nothing new lands inside it, and
// the box says why.
void TestSrSettings::unpackRefused()
{
    QFETCH(QList<QStringList>, entries);
    QFETCH(QString, box);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString outside = root.filePath("outside");
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    QFile secret(outside + "/secret");
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.close();
    // OUTSIDE, in entry names and in link targets alike, becomes the outside folder's absolute
    // path.
    for (QStringList &entry : entries) {
        entry[0].replace("OUTSIDE", outside);
        entry[2].replace("OUTSIDE", outside);
    }
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    SR_settingqtwidgetsclass page;
    DownloadListOBJ *entry = page.downloadEntries().first();

    // The second round checks that the refusal still holds with the first archive already lying in
    // the folder.
    for (int round = 0; round < 2; ++round) { // a second download of the same archive
        // Where the download leaves it; the entry moves it into its save folder.
        QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip", entries));
        BoxCatcher catcher;
        emit entry->tool->sigDownloadFinished();
        QTRY_COMPARE(catcher.boxes.size(), 1);
        QTest::qWait(50); // no second box follows
        QCOMPARE(catcher.boxes.size(), 1);
        QCOMPARE(catcher.boxes.first().title, QString("解压失败"));
        QVERIFY2(catcher.boxes.first().text.contains(box), qPrintable(catcher.boxes.first().text));
        // outside holds only the untouched secret, root has nothing beside models and outside, and
        // the folder holds only the moved archive, so no work folder stays.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"secret"});
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"models", "outside"}));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"realesrmodels.zip"});
        QCOMPARE(readAll(outside + "/secret"), QByteArray());
    }
}

void TestSrSettings::unpackWithUnzipCommand_data()
{
    QTest::addColumn<QList<QStringList>>("entries");
    QTest::addColumn<int>("failure");

    // failure is the Failure value unpack must return; the same checks run in front of the macOS
    // unzip as in front of the other command.
    QTest::newRow("models") << QList<QStringList>{{"a.bin", "file", "new a"},
                                                  {"a.param", "file", "new a"}}
                            << int(SR_ModelArchive::Failure::None);
    QTest::newRow("encrypted") << QList<QStringList>{{"a.bin", "encrypted", "new a"},
                                                     {"a.param", "encrypted", "new a"}}
                               << int(SR_ModelArchive::Failure::Encrypted);
    QTest::newRow("1001 entries") << manyEntries(1001)
                                  << int(SR_ModelArchive::Failure::TooManyEntries);
    QTest::newRow("declares 3 GiB") << QList<QStringList>{{"a.bin", "file", "new a", "3221225472"}}
                                    << int(SR_ModelArchive::Failure::TooLarge);
    QTest::newRow("unpacks more than it declares")
        << QList<QStringList>{{"a.bin", "zeros", "20000000", "100"}}
        << int(SR_ModelArchive::Failure::Unsafe);
}

// The macOS command unpacks straight into the model folder, after the same checks; a failed run
// leaves nothing of the archive there.
void TestSrSettings::unpackWithUnzipCommand()
{
    QFETCH(QList<QStringList>, entries);
    QFETCH(int, failure);
    QTemporaryDir root;
    const QString zip = root.filePath("realesrmodels.zip");
    QVERIFY(makeZip(zip, entries));
    // The model folder is root itself, which also holds the archive.
    const auto command = SR_ModelArchive::platformCommand("macos", "darwin", zip, root.path());
    const auto result = SR_ModelArchive::unpack(command, zip, root.path(), 20000);
    QCOMPARE(int(result.failure), failure);
    // On failure only the archive remains, whether the checks refused it or unzip ran and what it
    // wrote was removed.
    if (result.ok())
        QCOMPARE(readAll(root.filePath("a.bin")), QByteArray("new a"));
    else // refused before unzip ran, or removed after it
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"realesrmodels.zip"});
}

void TestSrSettings::unpackDiskFull_data()
{
    QTest::addColumn<bool>("smallDisk"); // a file system of 1 MiB; else a stand-in unzip
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("macCommand"); // unzip straight into the model folder

    QTest::newRow("file system of 1 MiB") << true << false << false;
    QTest::newRow("file system of 1 MiB, English") << true << true << false;
    QTest::newRow("unzip finds the disk full") << false << false << false;
    QTest::newRow("unzip finds the disk full, English") << false << true << false;
    QTest::newRow("macOS command, file system of 1 MiB") << true << false << true;
    QTest::newRow("macOS command, unzip finds the disk full, English") << false << true << true;
}

// An archive of 3 MiB on a disk with less room, refused before unzip runs, or a disk that
// fills while unzip writes: one line says the disk is full and what the archive needs, in the
// interface language, and nothing half-unpacked stays, with either command.
void TestSrSettings::unpackDiskFull()
{
    QFETCH(bool, smallDisk);
    QFETCH(bool, english);
    QFETCH(bool, macCommand);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    QVERIFY(QDir().mkpath(folder));
    // Unmounts the tmpfs when the case ends, on every way out, failed checks included; an empty
    // path means nothing was mounted.
    struct Unmount
    {
        QString path;
        ~Unmount()
        {
            if (!path.isEmpty())
                QProcess::execute("umount", {path});
        }
    } unmount;
    if (smallDisk) {
        // Not root: the row is run again as root of a user namespace, and this process only
        // reports the result of that run.
        if (::geteuid() != 0) {
            // mount needs root: the row runs as root of a namespace of its own.
            const TestFixtures::Rerun rerun = TestFixtures::rerunAsNamespaceRoot();
            if (!rerun.ran)
                QSKIP("Not root, and no user namespace can be made here to mount a small disk.");
            QVERIFY2(rerun.passed, qPrintable(rerun.output));
            return;
        }
        // A 1 MiB tmpfs mounted over the model folder, which the 3 MiB archive cannot fit.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder}) != 0)
            QSKIP("No small file system can be mounted here, even as root.");
        unmount.path = folder;
    } else {
        // unzip's own words and code when a write fails for want of space, after a part of
        // the first file was written.
        const QString real = QStandardPaths::findExecutable("unzip");
        // The script takes the argument after -d as the destination, writes 4096 zero bytes to the
        // first model file there, prints unzip's disk-full lines on standard error and exits with
        // 50.
        const QString body =
            QString("case \"$1\" in -Z*) exec %1 \"$@\";; esac\n"
                    "for a; do [ \"$prev\" = -d ] && dest=$a; prev=$a; done\n"
                    "head -c 4096 /dev/zero > \"$dest/realesrgan-x4plus.bin\"\n"
                    "printf '%s/realesrgan-x4plus.bin:  write error (disk full?).  Continue? "
                    "(y/n/^C) \\nwarning:  %s/realesrgan-x4plus.bin is probably truncated\\n' "
                    "\"$dest\" \"$dest\" >&2\n"
                    "exit 50")
                .arg(real);
        QVERIFY(!real.isEmpty());
        QVERIFY(!TestFixtures::makeScript(root.path(), "unzip", body).isEmpty());
        qputenv("PATH", (root.path() + ":").toUtf8() + qgetenv("PATH"));
    }
    // The translator lives in this case's scope and is removed once the box has shown, so later
    // cases get the Chinese texts again.
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(":/i18n/translations/MIRAVO_es_US.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    SR_settingqtwidgetsclass page;
    if (macCommand) {
        // productType and kernelType choose the command; this pair gives unzip straight into the
        // folder.
        page.productType = "macos";
        page.kernelType = "darwin";
    }
    DownloadListOBJ *entry = page.downloadEntries().first();
    // 3145724 zero bytes plus the 4-byte param text 7767 make 3145728 bytes, which divided by
    // 1048576 gives the 3.0 in the box.
    QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                    {{"realesrgan-x4plus.bin", "zeros", "3145724"},
                     {"realesrgan-x4plus.param", "file", "7767"}}));
    BoxCatcher catcher;
    emit entry->tool->sigDownloadFinished();
    // Up to 20 s for the single box.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes.size(), 1, 20000);
    if (english)
        QCoreApplication::removeTranslator(&translator);

    const auto box = catcher.boxes.first();
    // Only the start and the end are fixed; the free space in between depends on the disk.
    const QString start = english ? "The disk is full: unpacking the model archive needs 3.0 MB, "
                                  : "磁盘已满:解压模型压缩包需要 3.0 MB,剩余 ";
    const QString end = english ? " is left" : "";
    QCOMPARE(box.title, QString(english ? "Unpacking failed" : "解压失败"));
    QVERIFY2(box.text.startsWith(start) && box.text.endsWith(end) && !box.text.contains('\n'),
             qPrintable(box.text));
    // Only the archive stays, so the partly written model file has been removed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"realesrmodels.zip"});
}

void TestSrSettings::windowKeepsPainting_data()
{
    QTest::addColumn<bool>("unpack"); // else the model's trial

    QTest::newRow("unpacking a model of 1.8 GiB") << true;
    QTest::newRow("trial with a slow upscaler") << false;
}

// While an archive holding a model of 1.8 GiB unpacks, or while the upscaler takes seconds over
// the trial, the event loop never stops for more than a quarter of a second, and the outcome is
// the one a blocking wait gives.
void TestSrSettings::windowKeepsPainting()
{
    QFETCH(bool, unpack);
    const qint64 limitMs = 250;
    // 1800 shifted left by 20 is 1800 MiB, 1887436800 bytes.
    const qint64 modelBytes = qint64(1800) << 20;
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    QVERIFY(QDir().mkpath(folder));
    if (unpack) {
        // Needs room for the model plus 1 GiB to spare; otherwise the row is skipped.
        if (QStorageInfo(root.path()).bytesAvailable() < modelBytes + (qint64(1) << 30))
            QSKIP("Too little free disk space to unpack a model of 1.8 GiB.");
    } else {
        TestFixtures::makeFakeUpscalerModel(folder, "fakemodel");
        qputenv("MIRAVO_UPSCALER", TestFixtures::fakeUpscalerPath().toUtf8());
        qputenv("MIRAVO_FAKE_UPSCALER_DELAY_MS", "600"); // five reports: 3 s
    }
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    SR_settingqtwidgetsclass page;
    DownloadListOBJ *entry = page.downloadEntries().first();
    if (unpack) {
        QVERIFY(makeZip(
            entry->tmpPath + "/realesrmodels.zip",
            {{"big.bin", "zeros", QString::number(modelBytes)}, {"big.param", "file", "7767517"}}));
    }
    // Measured before the page does anything; if an idle loop already pauses over 250 ms, the
    // limit cannot be judged.
    const qint64 idleBefore = idlePauseMs();
    if (idleBefore > limitMs)
        QSKIP(qPrintable(QString("The machine is too loaded: an idle event loop paused %1 ms.")
                             .arg(idleBefore)));

    BoxCatcher catcher;
    qint64 longest = 0;
    {
        // The heartbeat lives only while the action runs, so its longest gap covers the wait and
        // nothing after it.
        Heartbeat heartbeat;
        if (unpack) {
            emit entry->tool->sigDownloadFinished();
            QTRY_VERIFY_WITH_TIMEOUT(
                !catcher.boxes.isEmpty() ||
                    child<QComboBox>(page, "model_Instrumental_selection_comboBox")->count() > 0,
                240000);
        } else {
            // The click returns when the trial ends; the heartbeat ticks meanwhile only if the
            // page keeps the event loop running during its wait.
            child<QPushButton>(page, "verify_pushButton")->click();
        }
        longest = heartbeat.longestMs();
    }
    qInfo("longest pause of the event loop: %lld ms (idle: %lld ms)", longest, idleBefore);

    if (unpack) {
        QCOMPARE(catcher.texts(), QStringList());
        QCOMPARE(QFileInfo(folder + "/big.bin").size(), modelBytes);
        QCOMPARE(readAll(folder + "/big.param"), QByteArray("7767517"));
        QCOMPARE(items(child<QComboBox>(page, "model_Instrumental_selection_comboBox")),
                 QStringList{"big"});
    } else {
        QCOMPARE(catcher.texts(), QStringList{"可加载模型\nfakemodel"});
    }
    // A long pause counts against the page only if an idle loop measured afterwards stays within
    // the limit.
    if (longest > limitMs) {
        const qint64 idleAfter = idlePauseMs();
        if (idleAfter > limitMs)
            QSKIP(qPrintable(QString("The machine is too loaded: the event loop paused %1 ms, "
                                     "and %2 ms when idle afterwards.")
                                 .arg(longest)
                                 .arg(idleAfter)));
    }
    QVERIFY2(longest <= limitMs, qPrintable(QString("paused %1 ms").arg(longest)));
}

void TestSrSettings::eventsDuringTheWait_data()
{
    QTest::addColumn<bool>("unpack"); // else the model's trial
    QTest::addColumn<bool>("quit");   // the application quits; else the page is deleted

    QTest::newRow("application quits while unpacking") << true << true;
    QTest::newRow("page deleted while unpacking") << true << false;
    QTest::newRow("application quits during the trial") << false << true;
    QTest::newRow("page deleted during the trial") << false << false;
}

// Events run while the page waits for its child. A quit of the application stops the child at
// once and shows no box, and the page works as before once the loop runs again; a page deleted
// meanwhile is not touched again, and the unpacking still ends.
void TestSrSettings::eventsDuringTheWait()
{
    QFETCH(bool, unpack);
    QFETCH(bool, quit);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString log = root.filePath("child.log");
    QVERIFY(QDir().mkpath(folder));
    // The unzip script sleeps 2 s before unpacking, and the fake upscaler waits 400 ms between
    // reports.
    QVERIFY(standInChild(unpack, root.path(), folder, log, 2, "400")); // five reports: 2 s
    auto *page = new SR_settingqtwidgetsclass;
    // QPointer becomes null once the page is deleted, which the deletion rows wait for.
    const QPointer<SR_settingqtwidgetsclass> alive(page);
    DownloadListOBJ *entry = page->downloadEntries().first();
    QPushButton *verify = child<QPushButton>(*page, "verify_pushButton");
    const auto begin = [&] {
        if (unpack) {
            QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                            {{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}}));
            emit entry->tool->sigDownloadFinished();
        } else {
            verify->click();
        }
    };

    ShownBoxes shown;
    BoxCatcher catcher;
    // Polls the log every 20 ms. Once the child has logged its pid it quits the application or
    // deletes the page, both while the page is inside its wait.
    QTimer whenRunning; // the child has started once it logs its pid
    connect(&whenRunning, &QTimer::timeout, [&] {
        if (loggedPid(log) == 0)
            return;
        whenRunning.stop();
        if (quit)
            QCoreApplication::exit(0);
        else
            delete page;
    });
    whenRunning.start(20);
    if (quit) {
        // begin runs from inside exec, so the page's wait is nested in this loop and the exit
        // reaches it there.
        QTimer::singleShot(0, begin);
        QCoreApplication::exec();
        QVERIFY(loggedPid(log) > 0);
        QVERIFY(!TestFixtures::processAlive(loggedPid(log))); // stopped, not waited for
        QCOMPARE(shown.count, 0);
        if (unpack) { // nothing unpacked, no work folder left
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"realesrmodels.zip"});
        }

        // With the log removed and the loop running again, the same action must now succeed.
        QFile::remove(log);
        begin();
        if (unpack)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/a.bin"), 20000);
        QCOMPARE(catcher.texts(), unpack ? QStringList() : QStringList{"可加载模型\nfakemodel"});
        delete page;
    } else {
        begin();
        // Deleting the page from the timer ends the wait; the unpacking still goes on to write
        // a.bin, and no box shows.
        QTRY_VERIFY(!alive);
        if (unpack)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/a.bin"), 20000);
        QCOMPARE(shown.count, 0);
    }
}

void TestSrSettings::closeDuringTheWait_data()
{
    QTest::addColumn<bool>("unpack");     // else the model's trial
    QTest::addColumn<bool>("mainWindow"); // the page in the main window; else a window alone

    QTest::newRow("unpacking, page alone") << true << false;
    QTest::newRow("trial, page alone") << false << false;
    QTest::newRow("unpacking, main window") << true << true;
    QTest::newRow("trial, main window") << false << true;
}

// A close request as the window system sends it, during an unpacking that would take two
// minutes or a trial whose upscaler never answers: the child is killed at once, the window
// closes, no box shows and nothing unpacked stays; closing the main window ends the
// application.
void TestSrSettings::closeDuringTheWait()
{
    QFETCH(bool, unpack);
    QFETCH(bool, mainWindow);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString log = root.filePath("child.log");
    QVERIFY(QDir().mkpath(folder));
    // The unzip script would sleep 120 s and the upscaler never answers, so only the close can end
    // the wait.
    QVERIFY(standInChild(unpack, root.path(), folder, log, 120, "hang")); // never answers
    std::unique_ptr<QWidget> window;
    SR_settingqtwidgetsclass *page = nullptr;
    if (mainWindow) {
        auto *main = new MainWindow;
        window.reset(main);
        // After this call the main window holds an SR_settingqtwidgetsclass child, which is found
        // and checked to be non-null.
        main->toSRSetting_Wnd(nullptr);
        page = main->findChild<SR_settingqtwidgetsclass *>();
    } else {
        page = new SR_settingqtwidgetsclass;
        window.reset(page);
    }
    QVERIFY(page);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    DownloadListOBJ *entry = page->downloadEntries().first();
    if (unpack) {
        QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                        {{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}}));
    }
    const auto begin = [&] {
        if (unpack)
            emit entry->tool->sigDownloadFinished();
        else
            child<QPushButton>(*page, "verify_pushButton")->click();
    };

    ShownBoxes shown;
    BoxCatcher catcher;
    QElapsedTimer sinceClose;
    qint64 pid = 0;
    QTimer whenRunning;
    connect(&whenRunning, &QTimer::timeout, [&] {
        pid = loggedPid(log);
        if (pid == 0)
            return;
        whenRunning.stop();
        sinceClose.start();
        // The close goes through the window-system path, as a title-bar close would, not through
        // QWidget::close.
        QWindowSystemInterface::handleCloseEvent(window->windowHandle());
    });
    whenRunning.start(20);
    const qint64 boundMs = 10000; // the wait itself would last two minutes, or forever
    // Closing the last window must end exec with 0; giveUp ends it with 1 after a minute, so a
    // hung wait fails instead of blocking the run.
    if (mainWindow) {
        QTimer giveUp;
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(60000);
        QTimer::singleShot(0, begin);
        QCOMPARE(QCoreApplication::exec(), 0); // the last window closed
    } else {
        begin();
        QTRY_VERIFY_WITH_TIMEOUT(
            pid > 0 && !window->isVisible() && !TestFixtures::processAlive(pid), boundMs);
    }
    const qint64 closedMs = sinceClose.elapsed();
    qInfo("closed and the child gone %lld ms after the close request", closedMs);
    QVERIFY(pid > 0);
    QVERIFY(!TestFixtures::processAlive(pid));
    QVERIFY(!window->isVisible());
    QVERIFY2(closedMs < boundMs, qPrintable(QString("%1 ms").arg(closedMs)));
    QCOMPARE(shown.count, 0);
    // A trial leaves its model pair in place; an unpacking leaves only the archive.
    const QStringList left =
        unpack ? QStringList{"realesrmodels.zip"} : QStringList{"fakemodel.bin", "fakemodel.param"};
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
}

void TestSrSettings::inputDuringTheWait_data()
{
    QTest::addColumn<bool>("unpack"); // else the model's trial

    QTest::newRow("unpacking") << true;
    QTest::newRow("trial") << false;
}

// A click and a key sent as the window system sends them while the page waits are dropped:
// they do not land on the page once the wait is over.
void TestSrSettings::inputDuringTheWait()
{
    QFETCH(bool, unpack);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString log = root.filePath("child.log");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(standInChild(unpack, root.path(), folder, log, 1, "200")); // five reports: 1 s
    SR_settingqtwidgetsclass page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWindow *window = page.windowHandle();
    auto *mov = child<QRadioButton>(page, "video_radioButton_mov");
    // The centre of the mov button in page coordinates, where the click is sent.
    const QPoint at = mov->mapTo(&page, mov->rect().center());
    DownloadListOBJ *entry = page.downloadEntries().first();
    if (unpack) {
        QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                        {{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}}));
    }

    BoxCatcher catcher;
    bool sent = false;
    QTimer whenRunning;
    connect(&whenRunning, &QTimer::timeout, [&] {
        if (loggedPid(log) == 0)
            return;
        whenRunning.stop();
        const QPointF global = page.mapToGlobal(QPointF(at));
        // Press, release and a Space key all go through the window-system queue while the page
        // waits.
        QWindowSystemInterface::handleMouseEvent(window, QPointF(at), global, Qt::LeftButton,
                                                 Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent(window, QPointF(at), global, Qt::NoButton,
                                                 Qt::LeftButton, QEvent::MouseButtonRelease);
        QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Space,
                                               Qt::NoModifier, " ");
        sent = true;
    });
    whenRunning.start(20);
    if (unpack) {
        emit entry->tool->sigDownloadFinished();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/a.bin"), 20000);
    } else {
        child<QPushButton>(page, "verify_pushButton")->click();
        QCOMPARE(catcher.texts(), QStringList{"可加载模型\nfakemodel"});
    }
    QVERIFY(sent);
    QTest::qWait(200); // room for anything held back to arrive
    // mov stays unchecked and the video type is never stored, so none of the input reached the
    // page.
    QVERIFY(!mov->isChecked());
    QVERIFY(!store().contains(QSettings_KEY_SR_Video_OutType));
}

void TestSrSettings::releaseDuringTheWait_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("key"); // Space on the focused button; else the mouse

    QTest::newRow("push button, mouse") << "model_up_pushButton" << false;
    QTest::newRow("push button, Space") << "model_up_pushButton" << true;
    QTest::newRow("radio button, mouse") << "video_radioButton_mov" << false;
}

// A button pressed before the archive unpacks (the download ends while the mouse is held) and
// released during the unpacking comes back up without a click, and the next click is one click.
void TestSrSettings::releaseDuringTheWait()
{
    QFETCH(QString, button);
    QFETCH(bool, key);
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString log = root.filePath("child.log");
    QVERIFY(QDir().mkpath(folder));
    // The unzip script sleeps 1 s before unpacking, which leaves time to send the release during
    // the wait; no upscaler delay applies.
    QVERIFY(standInChild(true, root.path(), folder, log, 1, {}));
    SR_settingqtwidgetsclass page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWindow *window = page.windowHandle();
    auto *pressed = child<QAbstractButton>(page, button.toLatin1());
    QSignalSpy clicks(pressed, &QAbstractButton::clicked);
    const QPointF at = pressed->mapTo(&page, QPointF(pressed->rect().center()));
    const QPointF global = page.mapToGlobal(at);
    DownloadListOBJ *entry = page.downloadEntries().first();
    QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                    {{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}}));
    const auto send = [&](bool press) {
        if (key) {
            QWindowSystemInterface::handleKeyEvent(window,
                                                   press ? QEvent::KeyPress : QEvent::KeyRelease,
                                                   Qt::Key_Space, Qt::NoModifier, " ");
        } else {
            QWindowSystemInterface::handleMouseEvent(
                window, at, global, press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
        }
    };
    // Focus is needed for the Space row. The press goes out before the download ends, so the
    // button is already down when the wait begins.
    pressed->setFocus();
    send(true);
    QTRY_VERIFY(pressed->isDown());

    BoxCatcher catcher;
    bool released = false;
    QTimer whenRunning;
    connect(&whenRunning, &QTimer::timeout, [&] {
        if (loggedPid(log) == 0)
            return;
        whenRunning.stop();
        send(false);
        released = true;
    });
    whenRunning.start(20);
    emit entry->tool->sigDownloadFinished();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/a.bin"), 20000);
    QVERIFY(released);
    QTest::qWait(200); // room for anything held back to arrive
    QCOMPARE(catcher.texts(), QStringList());
    QVERIFY(!pressed->isDown());
    // The release produced no click, and the radio button did not become checked.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!pressed->isChecked());

    // A full click afterwards gives exactly one clicked signal, so the button's state was reset.
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
}

// A download that finishes while the archive unpacks is unpacked after it, not at the same time
// into the same folder.
void TestSrSettings::downloadFinishedWhileUnpacking()
{
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString log = root.filePath("unzip.log");
    QVERIFY(QDir().mkpath(folder));
    // The script sleeps 1 s after unpacking, so the first run is still going when the second
    // download finishes.
    QVERIFY(slowUnzip(root.path(), log, 0, 1));
    store().setValue(QSettings_KEY_SR_model_save_path, folder);
    SR_settingqtwidgetsclass page;
    DownloadListOBJ *entry = page.downloadEntries().first();
    QVERIFY(makeZip(entry->tmpPath + "/realesrmodels.zip",
                    {{"a.bin", "file", "new a"}, {"a.param", "file", "new a"}}));
    const QString second = root.filePath("second.zip");
    QVERIFY(makeZip(second, {{"b.bin", "file", "new b"}, {"b.param", "file", "new b"}}));

    BoxCatcher catcher;
    QTimer whenRunning;
    connect(&whenRunning, &QTimer::timeout, [&] {
        // Waits until the first unzip has written its files, then puts the second archive where
        // the download leaves it and signals again.
        if (!logLines(log).contains("unpacked"))
            return;
        whenRunning.stop();
        QVERIFY(QFile::copy(second, entry->tmpPath + "/realesrmodels.zip"));
        emit entry->tool->sigDownloadFinished();
    });
    whenRunning.start(20);
    emit entry->tool->sigDownloadFinished();
    // start, end, start, end means the second unzip began only after the first had ended;
    // overlapping runs would log two starts first.
    QTRY_COMPARE_WITH_TIMEOUT(logLines(log).filter(QRegularExpression("^(start|end)$")),
                              (QStringList{"start", "end", "start", "end"}), 20000);
    // Both models are listed and no box showed, so each archive was unpacked.
    QCOMPARE(items(child<QComboBox>(page, "model_Instrumental_selection_comboBox")),
             (QStringList{"a", "b"}));
    QCOMPARE(catcher.texts(), QStringList());
}

// QTEST_MAIN builds a QApplication, which the widgets and windows these cases show require.
QTEST_MAIN(TestSrSettings)
#include "tst_sr_settings.moc"
