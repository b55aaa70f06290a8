/*
 * Tests the task records and their helpers without a GUI. It covers the state setters of TaskBasis
 * as seen through AVS_Task, the default fields of TaskBasis, AVS_Task and SR_Task, and copying and
 * assignment. It also covers getAvailableFilePath against real temporary folders, SRTQTime
 * formatting and parsing, the model scale table, the cancellation exception and the embedded
 * resources. Each data function fills rows that the slot of the same name reads back with QFETCH.
 * availableFilePath builds its folder from marker characters in each row and may install
 * TaskFiles::lookOverride, which it clears after the call so the next row starts without it.
 */
#include "AVS_Task.h"
#include "EncoderTrial.h"
#include "Globals.h"
#include "OperationCanceledException.h"
#include "SRTQTime.h"
#include "SR_Task.h"
#include "TaskBasis.h"
#include "TaskFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

// Task records, the free output path, the time value and the configuration tables.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void stateSetters_data();
    void stateSetters();
    void freshRecords();
    void copiesAreIndependent();
    void availableFilePath_data();
    void availableFilePath();
    void timeValue_data();
    void timeValue();
    void timeParsing();
    void scaleTable();
    void cancellation();
    void embeddedResources();
};

using SetterFn = void (TaskBasis::*)();
// Registers the member-function pointer type with the meta-type system so QTest can keep it in a
// data column; addColumn<SetterFn> needs this.
Q_DECLARE_METATYPE(SetterFn)

void TestRecords::stateSetters_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<SetterFn>("setter");
    QTest::addColumn<int>("to");
    const SetterFn finished = &TaskBasis::set_stateFinished;
    // Each starting state from 0 to 5 gets one row per setter. Waiting, Start, Cancel and Error
    // reach their fixed target from any start; for example "cancel from 0" expects 4.
    for (int from = 0; from <= 5; ++from) {
        // Finished follows only Start.
        QTest::addRow("finished from %d", from) << from << finished << (from == 2 ? 3 : from);
        QTest::addRow("waiting from %d", from)
            << from << SetterFn(&TaskBasis::set_stateWaiting) << 1;
        QTest::addRow("start from %d", from) << from << SetterFn(&TaskBasis::set_stateStart) << 2;
        QTest::addRow("cancel from %d", from) << from << SetterFn(&TaskBasis::set_stateCancel) << 4;
        QTest::addRow("error from %d", from) << from << SetterFn(&TaskBasis::set_stateError) << 5;
    }
}

void TestRecords::stateSetters()
{
    QFETCH(int, from);
    QFETCH(SetterFn, setter);
    QFETCH(int, to);
    AVS_Task task;
    // The state is written directly rather than through a setter, so the setter under test meets
    // an arbitrary starting value.
    task.state = from;
    (task.*setter)();
    QCOMPARE(task.getState(), to);
}

void TestRecords::freshRecords()
{
    // A TaskBasis built from a name and a description keeps both and starts in TaskState::NotSet
    // with no suffix, address, info or progress.
    TaskBasis base("n", "d");
    QCOMPARE(base.getState(), int(TaskState::NotSet));
    QCOMPARE(base.getName(), std::string("n"));
    QCOMPARE(base.getDescription(), std::string("d"));
    QVERIFY(base.outSuffix.empty() && base.getUrl().empty() && base.getOutInfo().empty());
    QCOMPARE(base.getProgress(), 0.0);
    QCOMPARE(base.mediaType, int(TaskMediaType::Video));

    // A default AVS_Task carries the name "name" and a duration of -1, while the in and out times
    // start at 0.
    AVS_Task avs;
    QCOMPARE(avs.getName(), std::string("name"));
    QCOMPARE(avs.durationMs, int64_t(-1));
    QCOMPARE(avs.inTimeMs, int64_t(0));
    QCOMPARE(avs.outTimeMs, int64_t(0));
    QVERIFY(avs.modelTypes.empty() && avs.getOutFiles().empty() && avs.outDir.empty());
    QCOMPARE(avs.modelKind, 0);
    QCOMPARE(avs.getShowInfo(), std::string("信息"));

    SR_Task sr;
    QCOMPARE(sr.getState(), 0);
    QCOMPARE(sr.durationMs, int64_t(-1));
    QCOMPARE(sr.mediaSize, QSize(-1, -1));
    QVERIFY(!sr.deepPicture);
    QCOMPARE(sr.pixelAspectNum, 1);
    QCOMPARE(sr.pixelAspectDen, 1);
    QCOMPARE(sr.rotation, 0);
    QVERIFY(!sr.encoderAnswers);
    QVERIFY(sr.getOutFiles().empty() && sr.outDir.empty());
    QVERIFY(sr.modelDir.isEmpty() && sr.modelName.isEmpty() && sr.thumbnail.isNull());
    // The default parameter table holds exactly these four keys. The map is compared with ==
    // inside QVERIFY, so any extra key also fails the check.
    const std::unordered_map<std::string, std::string> params{
        {"-m", ""}, {"-n", ""}, {"-f", "jpg"}, {"-s", "4"}};
    QVERIFY(sr.paramMap == params);
}

void TestRecords::copiesAreIndependent()
{
    AVS_Task avs;
    avs.set_stateStart();
    avs.setProgress(0.25);
    avs.setOutInfo("oops");
    avs.setUrl("/in/song.mp3");
    avs.outSuffix = "mp3";
    avs.modelTypes = {Vocals, Instrumental};
    avs.inTimeMs = 100;
    avs.outTimeMs = 900;
    avs.durationMs = 1000;
    avs.addOutFile("/out/a_Vocals.mp3");
    avs.outDir = "/out";

    // The copy must carry every field set above, including the state set by set_stateStart (2) and
    // the out-file list.
    AVS_Task copy(avs);
    QCOMPARE(copy.getState(), 2);
    QCOMPARE(copy.getProgress(), 0.25);
    QCOMPARE(copy.getOutInfo(), std::string("oops"));
    QCOMPARE(copy.getUrl(), avs.getUrl());
    QCOMPARE(copy.outSuffix, std::string("mp3"));
    QVERIFY(copy.modelTypes == avs.modelTypes);
    QCOMPARE(copy.inTimeMs, int64_t(100));
    QCOMPARE(copy.outTimeMs, int64_t(900));
    QCOMPARE(copy.durationMs, int64_t(1000));
    QVERIFY(copy.getOutFiles() == avs.getOutFiles());
    QCOMPARE(copy.outDir, avs.outDir);

    // Growing the copy's out-file list must leave the original at one entry, so the copy does not
    // share the list with it.
    copy.addOutFile("/out/b.mp3");
    QCOMPARE(avs.getOutFiles().size(), size_t(1));

    AVS_Task assigned;
    assigned = avs;
    QVERIFY(assigned.getOutFiles() == avs.getOutFiles());
    assigned = *&assigned; // self-assignment keeps everything
    QCOMPARE(assigned.getOutInfo(), std::string("oops"));
    QCOMPARE(assigned.getOutFiles().size(), size_t(1));

    SR_Task sr;
    sr.modelName = "realesrgan-x4plus";
    sr.thumbnail = QImage(4, 4, QImage::Format_RGB32);
    sr.mediaSize = QSize(64, 48);
    sr.deepPicture = true;
    sr.pixelAspectNum = 4;
    sr.pixelAspectDen = 3;
    sr.rotation = 90;
    sr.encoderAnswers = std::make_shared<EncoderAnswers>();
    sr.addOutFile("/out/a.png");
    // Three equal copies; only the third is changed, and erasing the second then moves it to index
    // 1.
    std::vector<SR_Task> tasks(3, sr);
    tasks[2].modelName = "other";
    tasks[2].paramMap["-s"] = "2";
    tasks.erase(tasks.begin() + 1); // later tasks move down with every field
    QCOMPARE(tasks[1].modelName, QString("other"));
    QCOMPARE(tasks[1].paramMap.at("-s"), std::string("2"));
    QCOMPARE(tasks[1].mediaSize, QSize(64, 48));
    QVERIFY(tasks[1].deepPicture);
    QCOMPARE(tasks[1].pixelAspectNum, 4);
    QCOMPARE(tasks[1].pixelAspectDen, 3);
    QCOMPARE(tasks[1].rotation, 90);
    // The answers of a run are one record that every task of it shares.
    QCOMPARE(tasks[1].encoderAnswers, sr.encoderAnswers);
    QCOMPARE(tasks[1].thumbnail.size(), QSize(4, 4));
    QCOMPARE(tasks[1].getOutFiles(), std::vector<std::string>{"/out/a.png"});
    // The first copy still has the default "-s" value 4, so the edit to the third copy's map did
    // not spread to the others.
    QCOMPARE(tasks[0].paramMap.at("-s"), std::string("4"));
    // The source record keeps its model name after being copied into the vector.
    QCOMPARE(sr.modelName, QString("realesrgan-x4plus"));
}

void TestRecords::availableFilePath_data()
{
    // A marker at the end of an "existing" entry sets what is made. "/" makes a folder, "@" a link
    // to a missing target and "!" a file with no permissions. "~" swaps the target folder for a
    // plain file, "#" for a folder with no permissions, and "?" installs a look-up that fails with
    // EACCES. Any other entry is an ordinary file.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << "song"
                          << "wav"
                          << "song.wav";
    QTest::newRow("taken") << QStringList{"song.wav"} << "song"
                           << "wav"
                           << "song_1.wav";
    QTest::newRow("two taken") << QStringList{"song.wav", "song_1.wav"} << "song"
                               << "wav"
                               << "song_2.wav";
    // "song_1" is free although "song_2" is taken, so the lowest free number wins rather than one
    // past the highest.
    QTest::newRow("gap filled") << QStringList{"song.wav", "song_2.wav"} << "song"
                                << "wav"
                                << "song_1.wav";
    // A folder of the candidate name counts as taken just like a file.
    QTest::newRow("folder counts") << QStringList{"dir.mp3/"} << "dir"
                                   << "mp3"
                                   << "dir_1.mp3";
    // A link whose target does not exist still occupies the name.
    QTest::newRow("dangling link") << QStringList{"link.mp3@"} << "link"
                                   << "mp3"
                                   << "link_1.mp3";
    QTest::newRow("unreadable") << QStringList{"secret.mp3!"} << "secret"
                                << "mp3"
                                << "secret_1.mp3";
    // An empty extension still gets its dot, which gives "a.".
    QTest::newRow("empty extension") << QStringList{} << "a"
                                     << ""
                                     << "a.";
    // 90 CJK characters are 270 bytes: the stem is cut to leave room for "_9999.wav" within
    // 255 bytes.
    const QString tooLong(90, QChar(0x6B4C));
    // 82 of these characters take 246 bytes, and 246 plus the 9 bytes of "_9999.wav" is exactly
    // 255.
    const QString cut(82, QChar(0x6B4C));
    QTest::newRow("too long") << QStringList{} << tooLong << "wav" << cut + ".wav";
    // The numbered name is built from the same cut stem, not from the full 90-character one.
    QTest::newRow("too long, taken")
        << QStringList{cut + ".wav"} << tooLong << "wav" << cut + "_1.wav";
    // No path at all (an empty result) rather than a count without end.
    QTest::newRow("folder is a file") << QStringList{"~"} << "song"
                                      << "wav"
                                      << "";
    QTest::newRow("unsearchable folder") << QStringList{"?"} << "song"
                                         << "wav"
                                         << "";
    // Root ignores permission bits, so a real locked folder is only tried for other users; the "?"
    // row reaches the same failure for root through the look-up override.
    if (::geteuid() != 0)
        QTest::newRow("unsearchable folder, for real") << QStringList{"#"} << "song"
                                                       << "wav"
                                                       << "";
}

void TestRecords::availableFilePath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    // The entry is taken by value because chop below changes it.
    for (QString entry : existing) {
        const QChar kind = entry.back();
        if (kind == '~') { // the folder is a plain file
            // The search then runs under a path that is an ordinary file rather than a directory.
            folder = dir.filePath("plain");
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            continue;
        }
        if (kind == '#') { // a folder without any permission
            folder = dir.filePath("locked");
            QVERIFY(QDir(dir.path()).mkdir("locked"));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
            continue;
        }
        if (kind == '?') { // a folder that cannot be searched, which root cannot make
            // The replacement look-up reports Failed with EACCES for any path, so the search meets
            // a folder it cannot examine.
            TaskFiles::lookOverride = [](const std::string &, int *error) {
                if (error)
                    *error = EACCES;
                return TaskFiles::Failed;
            };
            continue;
        }
        // The marker is dropped so the entry becomes the bare file or folder name.
        if (kind == '/' || kind == '@' || kind == '!')
            entry.chop(1);
        const QString path = dir.filePath(entry);
        if (kind == '/') {
            QVERIFY(QDir(dir.path()).mkdir(entry));
        } else if (kind == '@') {
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            if (kind == '!')
                QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }
    }
    const std::string result = TaskBasis::getAvailableFilePath(
        folder.toStdString(), name.toStdString(), ext.toStdString());
    // The override is cleared right after the call, so a failing comparison below cannot leave it
    // installed for later rows.
    TaskFiles::lookOverride = nullptr;
    // Owner permissions are restored so QTemporaryDir can delete a locked folder; on other rows
    // this only resets permissions that already allow access.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An empty expected value means getAvailableFilePath gave up and returned an empty path.
    QCOMPARE(QString::fromStdString(result),
             expected.isEmpty() ? QString() : folder + "/" + expected);
}

void TestRecords::timeValue_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<qint64>("allMs");
    QTest::newRow("zero") << qint64(0) << "00:00:00,000"
                          << "00:00:00" << qint64(0);
    // 3723004 ms is 1×3600000 + 2×60000 + 3×1000 + 4, which formats as 01:02:03,004.
    QTest::newRow("1h2m3s4") << qint64(3723004) << "01:02:03,004"
                             << "01:02:03" << qint64(3723004);
    QTest::newRow("last of day") << qint64(86399999) << "23:59:59,999"
                                 << "23:59:59" << qint64(86399999);
    // A full day of 86400000 ms is already out of range: the text is empty and getAllms gives the
    // same fixed value as the negative and far-off rows.
    QTest::newRow("one day") << qint64(86400000) << ""
                             << "" << qint64(-3661001);
    QTest::newRow("negative") << qint64(-1) << ""
                              << "" << qint64(-3661001);
    QTest::newRow("far past a day") << qint64(1000LL * 86400000) << ""
                                    << "" << qint64(-3661001);
}

void TestRecords::timeValue()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QFETCH(QString, shortText);
    QFETCH(qint64, allMs);
    // The cast selects the long long constructor for the qint64 value.
    SRTQTime time(static_cast<long long>(ms));
    QCOMPARE(time.toString("hh:mm:ss,zzz"), text);
    QCOMPARE(time.toString("hh:mm:ss"), shortText);
    QCOMPARE(time.getAllms(), allMs);
    // A time built from milliseconds alone has no parent object.
    QCOMPARE(time.parent(), nullptr);
}

void TestRecords::timeParsing()
{
    // Built from nullptr, the time starts null until a parse succeeds.
    SRTQTime time(nullptr);
    QVERIFY(time.isNull());
    QVERIFY(time.fromSRTString("01:02:03,004"));
    QCOMPARE(time.getAllms(), qint64(3723004));
    // Single-digit fields and a "." before the milliseconds are rejected.
    QVERIFY(!time.fromSRTString("1:2:3.4"));
    QVERIFY(!time.fromSRTString("25:00:00,000"));
    // The failed parses above left the last good value in place.
    QCOMPARE(time.getAllms(), qint64(3723004));
}

void TestRecords::scaleTable()
{
    // The table holds exactly five models; look-ups need the exact, case-sensitive key without a
    // file extension.
    QCOMPARE(SR_Models_scale_map.size(), size_t(5));
    QCOMPARE(SR_Models_scale_map.at("realesrgan-x4plus").front(), 4);
    QCOMPARE(SR_Models_scale_map.at("realesr-animevideov3-x3").front(), 3);
    QCOMPARE(SR_Models_scale_map.at("realesr-animevideov3-x2").front(), 2);
    QVERIFY(!SR_Models_scale_map.count("RealESRGAN-x4plus"));
    QVERIFY(!SR_Models_scale_map.count("realesrgan-x4plus.bin"));
    // Byte-wise order: a prefix comes first.
    QCOMPARE(std::next(SR_Models_scale_map.begin(), 3)->first, std::string("realesrgan-x4plus"));
    // The licence address begins with the secure web scheme, and the download-help address ends
    // with its fixed anchor.
    QVERIFY(TO_URL_license.rfind("https://", 0) == 0);
    QVERIFY(TO_URL_AVS_Download_Help.ends_with("/miravo#avs_download_help"));
}

void TestRecords::cancellation()
{
    // Catching through the std::exception base checks both that OperationCanceledException derives
    // from it and the fixed text that what() returns.
    try {
        throw OperationCanceledException();
    } catch (const std::exception &e) {
        QCOMPARE(QString(e.what()), QString("Operation canceled."));
        return;
    }
    QFAIL("not caught as std::exception");
}

void TestRecords::embeddedResources()
{
    // Both catalogues are embedded and load, the Chinese one too although it holds no message.
    QTranslator chinese;
    // Both catalogues are read from the ":/" resource tree, not from the disk.
    QVERIFY(chinese.load(":/i18n/translations/MIRAVO_zh_CN.qm"));
    QTranslator english;
    QVERIFY(english.load(":/i18n/translations/MIRAVO_es_US.qm"));
    // Pictures are embedded at the addresses the widgets use.
    QVERIFY(QFile::exists(":/new/1_1image/Resource/image/App Store-512@2x.png"));
    QVERIFY(QFile::exists(":/new/1_1image/Resource/image/tarnwick/1.1/waveform.svg"));
    QVERIFY(QFile::exists(":/new/prefix1/Resource/image/tarnwick/play.svg"));
}

// Only a QCoreApplication is created, since these tests use records, files, images and translators
// but no widgets.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
