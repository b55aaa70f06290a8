/*
 * Drives the task editor (VideoQtWidgets), its MediaRangeControl and the task row widget through
 * Qt Test, and checks that the stored in and out times, output suffix and stem list of an AVS_Task
 * follow the keys, marks and buttons. Most tests build a task with makeTask and replace the
 * player's clock through setClock, so duration and position come from lambdas rather than a
 * playing medium. Results are read back from the task's fields and from child widgets looked up by
 * object name. Tests that need real media make it with ffmpeg in a temporary directory and wait on
 * the real player; the last test opens the editor from a row and checks that closing it redraws
 * the row and destroys the editor.
 */
#include "AVS_Task.h"
#include "AVS_TaskCustomItem.h"
#include "MediaRangeControl.h"
#include "MyImageIcon.h"
#include "MySlider.h"
#include "TaskEditorRegistry.h"
#include "TaskQListWidget.h"
#include "TestFixtures.h"
#include "VideoQtWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A task on a file that does not exist: the player never plays, so nothing but the test moves
// the editor's position.
std::shared_ptr<AVS_Task> makeTask(const std::string &url = "/nowhere/song.flac")
{
    // The task is created on the heap and handed out as a shared_ptr; the editor and the row
    // receive only its raw pointer, so each test keeps this pointer alive for as long as they
    // exist.
    auto task = std::make_shared<AVS_Task>();
    task->setName("song");
    task->setUrl(url);
    // An odd length, so a mark at half the groove falls on 5000.5 ms, which marksAndKeys expects
    // stored truncated as 5000.
    task->durationMs = 10001;
    task->inTimeMs = 0;
    task->outTimeMs = 10001;
    task->outSuffix = "mp3";
    task->mediaType = TaskMediaType::Audio;
    task->modelTypes = {Instrumental, Vocals};
    // Waiting is only the starting state; rowStates overwrites the state field directly with each
    // value it tests.
    task->set_stateWaiting();
    return task;
}

// Looks a widget up by object name and stops the whole run with qFatal when none matches, so a
// renamed or missing widget is reported by name instead of surfacing later as a null dereference.
template<typename W> W *child(QWidget *parent, const char *name)
{
    W *widget = parent->findChild<W *>(name);
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestAvsEditor : public QObject
{
    Q_OBJECT

private slots:
    // The row shows each state with its text and dot; the bar only while running, the result
    // text as tooltip only in Error.
    void rowStates_data()
    {
        // The state is the raw integer, which also indexes the dots array in rowStates, so the
        // rows run in order from unset (0) to error (5).
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("unset") << 0 << "未知状态" << false << "";
        QTest::newRow("waiting") << 1 << "读取" << false << "";
        QTest::newRow("running") << 2 << "分离中" << true << "";
        QTest::newRow("finished") << 3 << "完成" << false << "";
        QTest::newRow("cancel") << 4 << "取消" << false << "";
        QTest::newRow("error") << 5 << "错误" << false << "model broke";
    }

    void rowStates()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, bar);
        QFETCH(QString, tooltip);

        auto task = makeTask();
        task->state = state;
        // 0.456 is expected as a bar value of 45, not 46: the row shows whole percent and drops
        // the fraction rather than rounding it.
        task->setProgress(0.456);
        // The same out info is set in every row, but the tooltip column expects it on the state
        // label only in the error row.
        task->setOutInfo("model broke");
        AVS_TaskCustomItem row(task.get(), 0);
        // MYIMAGE_ICON is dereferenced just below, so the check fails the test cleanly instead of
        // crashing if no icon set exists once the row is built.
        QVERIFY(MYIMAGE_ICON);
        const QPixmap dots[] = {MYIMAGE_ICON->unsetDot,   MYIMAGE_ICON->waitingDot,
                                MYIMAGE_ICON->runningDot, MYIMAGE_ICON->finishedDot,
                                MYIMAGE_ICON->cancelDot,  MYIMAGE_ICON->errorDot};

        auto *label = child<QLabel>(&row, "state_label");
        QCOMPARE(label->text(), text);
        QCOMPARE(child<QLabel>(&row, "state_image_label")->pixmap().toImage(),
                 dots[state].toImage());
        auto *progress = child<QProgressBar>(&row, "progressBar");
        QCOMPARE(!progress->isHidden(), bar);
        if (bar)
            QCOMPARE(progress->value(), 45);
        QCOMPARE(label->toolTip(), tooltip);
        QCOMPARE(child<QLabel>(&row, "name_label")->text(), QString("song"));
        // 10001 ms is shown as 00:00:10: the duration label keeps whole seconds and drops the
        // milliseconds.
        QCOMPARE(child<QLabel>(&row, "durationlabel")->text(), QString("00:00:10"));
        QVERIFY(child<QPushButton>(&row, "Relink_pushButton")->isHidden());
    }

    void stemBoxes()
    {
        auto task = makeTask();
        task->modelTypes = {Vocals};
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        auto *instrumental = child<QCheckBox>(&editor, "Instrumental_checkBox");
        auto *vocals = child<QCheckBox>(&editor, "Vocals_checkBox");
        QVERIFY(!instrumental->isChecked());
        QVERIFY(vocals->isChecked());

        instrumental->click();
        // Instrumental is clicked after Vocals yet expected first, so the stored list follows a
        // fixed model order, not click order.
        QCOMPARE(task->modelTypes, (std::vector<AVS_MDXNet_Models_Type>{Instrumental, Vocals}));
        vocals->click();
        instrumental->click();
        // Unchecking both boxes is allowed and leaves the list empty; nothing forces at least one
        // stem.
        QVERIFY(task->modelTypes.empty());
    }

    void formatButtons_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("expected");
        // Suffixes without a button of their own check the default button, and clicking default
        // takes the input file's own suffix, here flac.
        QTest::newRow("other suffix, follow input") << "ogg"
                                                    << "/x/song.flac"
                                                    << "default_radioButton"
                                                    << "default_radioButton"
                                                    << "flac";
        // With a dot only in the folder name the input has no suffix, so clicking default keeps
        // the stored wav rather than taking text from the folder.
        QTest::newRow("dotted folder, name without suffix") << "wav"
                                                            << "/x.y/noext"
                                                            << "wav_radioButton"
                                                            << "default_radioButton"
                                                            << "wav";
        // From a.b.flac only the last suffix matters; the stored mp4 checks its own button, and
        // clicking mp3 stores mp3.
        QTest::newRow("mp3") << "mp4"
                             << "/x/a.b.flac"
                             << "mp4_radioButton"
                             << "mp3_radioButton"
                             << "mp3";
        // MP3 in capitals checks no matching button and falls to default, so suffix matching is
        // case-sensitive.
        QTest::newRow("case matters") << "MP3"
                                      << "/x/a.wav"
                                      << "default_radioButton"
                                      << "mp4_radioButton"
                                      << "mp4";
    }

    void formatButtons()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, url);
        QFETCH(QString, checked);
        QFETCH(QString, click);
        QFETCH(QString, expected);

        auto task = makeTask(url.toStdString());
        task->outSuffix = suffix.toStdString();
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        QVERIFY(child<QRadioButton>(&editor, checked.toUtf8())->isChecked());
        child<QRadioButton>(&editor, click.toUtf8())->click();
        QCOMPARE(QString::fromStdString(task->outSuffix), expected);
    }

    // I, O and the marks on a medium of 10001 ms; on the task's own duration while the player
    // has none; nothing at all while neither is known.
    void marksAndKeys_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("taskDuration");
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("out");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("expectedIn");
        QTest::addColumn<qint64>("expectedOut");
        QTest::addColumn<QString>("inText");

        // The in label text is read after each action, so every row also checks the millisecond
        // format of the label.
        QTest::newRow("I") << 10001LL << 10001LL << 0LL << 10001LL << 5250LL << "I" << 5250LL
                           << 10001LL << "00:00:05,250";
        QTest::newRow("O") << 10001LL << 10001LL << 0LL << 10001LL << 7000LL << "O" << 0LL << 7000LL
                           << "00:00:00,000";
        QTest::newRow("in mark at half, truncated")
            << 10001LL << 10001LL << 0LL << 10001LL << 0LL << "inMark" << 5000LL << 10001LL
            << "00:00:05,000";
        QTest::newRow("out mark") << 10001LL << 10001LL << 0LL << 10001LL << 0LL << "outMark" << 0LL
                                  << 5000LL << "00:00:00,000";
        // The range never becomes empty: in stays at least 1 ms before out.
        QTest::newRow("I after the out mark") << 10001LL << 10001LL << 0LL << 3000LL << 5250LL
                                              << "I" << 2999LL << 3000LL << "00:00:02,999";
        QTest::newRow("O before the in mark") << 10001LL << 10001LL << 4000LL << 10001LL << 1000LL
                                              << "O" << 4000LL << 4001LL << "00:00:04,000";
        QTest::newRow("I at the end of a 0.21 s file")
            << 210LL << 210LL << 0LL << 210LL << 210LL << "I" << 209LL << 210LL << "00:00:00,209";
        // O at position 0 with in at 0 is pushed up to in plus 1 ms, giving out 1.
        QTest::newRow("O at the start")
            << 210LL << 210LL << 0LL << 210LL << 0LL << "O" << 0LL << 1LL << "00:00:00,000";
        QTest::newRow("in mark dragged onto the out mark")
            << 10001LL << 10001LL << 0LL << 5000LL << 0LL << "inMarkOnOut" << 4999LL << 5000LL
            << "00:00:04,999";
        QTest::newRow("out mark dragged onto the in mark")
            << 10001LL << 10001LL << 5000LL << 10001LL << 0LL << "outMarkOnIn" << 5000LL << 5001LL
            << "00:00:05,000";
        QTest::newRow("I on the task's duration at its end")
            << 0LL << 12000LL << 0LL << 12000LL << 0LL << "RightsThenI" << 11999LL << 12000LL
            << "00:00:11,999";
        // The player's position is not followed without its duration: I takes the own one.
        QTest::newRow("I on the task's duration")
            << 0LL << 12000LL << 0LL << 12000LL << 500LL << "I" << 0LL << 12000LL << "00:00:00,000";
        QTest::newRow("mark on the task's duration")
            << 0LL << 12000LL << 0LL << 12000LL << 500LL << "inMark" << 6000LL << 12000LL
            << "00:00:06,000";
        // Task duration 0 here and -1 in the next row both count as unknown: I, O and the marks
        // leave the stored range untouched.
        QTest::newRow("I with no duration")
            << 0LL << 0LL << 10LL << 900LL << 500LL << "I" << 10LL << 900LL << "00:00:00,010";
        QTest::newRow("O with no duration")
            << 0LL << -1LL << 10LL << 900LL << 500LL << "O" << 10LL << 900LL << "00:00:00,010";
        QTest::newRow("mark with no duration")
            << 0LL << 0LL << 10LL << 900LL << 500LL << "inMark" << 10LL << 900LL << "00:00:00,010";
    }

    void marksAndKeys()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, taskDuration);
        QFETCH(qint64, in);
        QFETCH(qint64, out);
        QFETCH(qint64, position);
        QFETCH(QString, action);
        QFETCH(qint64, expectedIn);
        QFETCH(qint64, expectedOut);
        QFETCH(QString, inText);

        auto task = makeTask();
        task->durationMs = taskDuration;
        task->inTimeMs = in;
        task->outTimeMs = out;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        // The clock lambdas capture duration and position by value, so the editor sees fixed
        // numbers for the whole test.
        MediaRangeControl *range = editor.rangeControl();
        range->setClock([duration] { return duration; }, [position] { return position; });
        // Shows the marks at once, instead of waiting for a first position the way
        // openingKeepsTheRange does.
        range->showTaskRange();
        auto *slider = child<MySlider>(&editor, "horizontalSlider");

        if (action == "I") {
            QTest::keyClick(&editor, Qt::Key_I);
        } else if (action == "O") {
            QTest::keyClick(&editor, Qt::Key_O);
        } else if (action == "inMark") {
            // The marks report fractions of the groove; 0.5 of 10001 ms is 5000.5, stored as 5000.
            emit slider->inTimeUpdate(0.5);
        } else if (action == "outMark") {
            emit slider->outTimeUpdate(0.5);
        } else if (action == "inMarkOnOut") { // the slider stops a drag at the other mark
            emit slider->inTimeUpdate(slider->outTime());
        } else if (action == "outMarkOnIn") {
            emit slider->outTimeUpdate(slider->inTime());
        } else { // the own position to the end by the arrows, then I
            for (int i = 0; i < 8; ++i)
                QTest::keyClick(&editor, Qt::Key_Right);
            QTest::keyClick(&editor, Qt::Key_I);
        }

        QCOMPARE(task->inTimeMs, expectedIn);
        QCOMPARE(task->outTimeMs, expectedOut);
        QCOMPARE(child<QLabel>(&editor, "in_timelabel")->text(), inText);
        QVERIFY(slider->inTime() <= slider->outTime());
        const qint64 line = duration > 0 ? duration : taskDuration;
        if (line > 0) {
            // Guards against a mark computed by dividing by a zero-length line.
            QVERIFY(std::isfinite(slider->inTime()));
            // The marks show what is stored.
            QCOMPARE(slider->inTime(), double(expectedIn) / double(line));
            QCOMPARE(slider->outTime(), double(expectedOut) / double(line));
        }
    }

    // The first position of at least 101 ms shows the task's range without rewriting it.
    void openingKeepsTheRange()
    {
        auto task = makeTask();
        task->inTimeMs = 1234;
        task->outTimeMs = 5678;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        MediaRangeControl *range = editor.rangeControl();
        // The clock reports a 10001 ms medium at position 0, while the label check below runs
        // before any position has arrived.
        range->setClock([] { return 10001; }, [] { return 0; });
        // The labels show the range before the medium is loaded.
        QCOMPARE(child<QLabel>(&editor, "in_timelabel")->text(), QString("00:00:01,234"));

        // 50 ms is below the 101 ms threshold and leaves the marks hidden; 150 ms shows them, and
        // the stored 1234 and 5678 must not be replaced by anything the player reports.
        range->positionChanged(50);
        QVERIFY(!range->marksShown());
        range->positionChanged(150);
        QVERIFY(range->marksShown());
        QCOMPARE(task->inTimeMs, 1234);
        QCOMPARE(task->outTimeMs, 5678);
        auto *slider = child<MySlider>(&editor, "horizontalSlider");
        QCOMPARE(slider->inTime(), 1234.0 / 10001.0);
        QCOMPARE(slider->outTime(), 5678.0 / 10001.0);
        QCOMPARE(child<QLabel>(&editor, "out_timelabel")->text(), QString("00:00:05,678"));
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:00,000"));
    }

    // A file the player cannot open, measured at 12 s by the probe: the marks, the arrows, I
    // and O work on the task's duration, the notice says why there is no picture, and nothing
    // can be made to look like playing.
    void unplayableFileUsesTheTaskDuration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.ts");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file of one repeated byte that the player cannot open, so the editor has only the
        // 12000 ms stored on the task to work with.
        file.write(QByteArray(64 * 1024, '\x5a'));
        file.close();
        auto task = makeTask(path.toStdString());
        task->mediaType = TaskMediaType::Video;
        task->durationMs = 12000;
        task->outTimeMs = 12000;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        auto *slider = child<MySlider>(&editor, "horizontalSlider");
        // A groove of 400 pixels: quarters fall on whole pixels.
        slider->setFixedWidth(421);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        auto *notice = child<QLabel>(&editor, "previewNoticeLabel");
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QString("此文件无法预览, 仍可设置时间范围"));
        for (const char *name : {"pushButton_2", "JtoolButton", "LtoolButton"})
            QVERIFY2(!child<QPushButton>(&editor, name)->isEnabled(), name);
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:00,000"));

        // Drag the out mark from the end to three quarters, then the in mark to a quarter.
        QCOMPARE(slider->width(), 421);
        // Rendering the slider once settles its geometry and style before the hand-made mouse
        // events rely on pixel positions.
        slider->grab();
        const auto drag = [slider](int from, int to) {
            const auto send = [slider](QEvent::Type type, int x, Qt::MouseButtons buttons) {
                // The events are sent straight to the slider at height 15 and skip the window
                // system; the release carries no held button, as a real release would.
                QMouseEvent event(type, QPointF(x, 15), slider->mapToGlobal(QPointF(x, 15)),
                                  Qt::LeftButton, buttons, Qt::NoModifier);
                QApplication::sendEvent(slider, &event);
            };
            send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(QEvent::MouseMove, to, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, to, Qt::NoButton);
            slider->grab();
        };
        // The out mark starts near the right end and lands 300 of 400 pixels in: 0.75 of 12000 ms
        // is 9000; the next drag takes the in mark from the left end to 100 pixels, which is 3000
        // ms.
        drag(405, 310);
        drag(15, 110);
        QCOMPARE(task->inTimeMs, 3000);
        QCOMPARE(task->outTimeMs, 9000);
        QCOMPARE(slider->inTime(), 0.25);
        QCOMPARE(slider->outTime(), 0.75);
        QCOMPARE(child<QLabel>(&editor, "in_timelabel")->text(), QString("00:00:03,000"));
        QCOMPARE(child<QLabel>(&editor, "out_timelabel")->text(), QString("00:00:09,000"));
        // The in mark's drag took the position along, as a seek does.
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:03,000"));

        // Arrows stop at the ends; I and O store the position they reached.
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right})
            QTest::keyClick(&editor, key);
        // From 3000 ms two Left presses stop at 0 and two Right presses reach 4000, so on this
        // 12000 ms line each press moves 2000 ms and clamps at the ends rather than wrapping.
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:04,000"));
        QTest::keyClick(&editor, Qt::Key_I);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&editor, Qt::Key_Right);
        // Four more presses from 4000 reach 12000, the end; one Left then steps back to 10000,
        // which O stores.
        QCOMPARE(slider->nowTime(), 1.0);
        QTest::keyClick(&editor, Qt::Key_Left);
        QTest::keyClick(&editor, Qt::Key_O);
        QCOMPARE(task->inTimeMs, 4000);
        QCOMPARE(task->outTimeMs, 10000);
        QCOMPARE(slider->inTime(), 4000.0 / 12000.0);
        QCOMPARE(slider->outTime(), 10000.0 / 12000.0);
        QCOMPARE(child<QLabel>(&editor, "out_timelabel")->text(), QString("00:00:10,000"));

        // Play, rewind and fast-forward keys must neither start the player nor change its rate,
        // and the position stays at 10000.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_J, Qt::Key_L, Qt::Key_Space})
            QTest::keyClick(&editor, key);
        QCOMPARE(editor.player->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(editor.player->playbackRate(), 1.0);
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:10,000"));
        editor.close();
    }

    // H.264 in FLV and AVI, which the player here plays as sound alone: the sound plays, the
    // notice says the picture cannot be previewed, and playing stays possible. A video the
    // player shows and a sound file with a cover picture get no notice.
    void pictureThePlayerCannotShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mediaType");
        QTest::addColumn<bool>("notice");
        QTest::newRow("h264 in flv") << "clip.flv" << int(TaskMediaType::Video) << true;
        QTest::newRow("h264 in avi") << "clip.avi" << int(TaskMediaType::Video) << true;
        QTest::newRow("h264 in mp4") << "clip.mp4" << int(TaskMediaType::Video) << false;
        QTest::newRow("mp3 with a cover") << "cover.mp3" << int(TaskMediaType::Audio) << false;
    }

    void pictureThePlayerCannotShow()
    {
        QFETCH(QString, file);
        QFETCH(int, mediaType);
        QFETCH(bool, notice);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=3"};
        const QStringList sound{"-f", "lavfi", "-i", "sine=duration=3"};
        // For the mp3 row a single frame is encoded as MJPEG and attached as a cover picture
        // beside the sound of the second input; every other row is H.264 video.
        const QStringList encoding =
            file.endsWith(".mp3")
                ? QStringList{"-frames:v", "1",     "-map",           "1:a",         "-map", "0:v",
                              "-c:v",      "mjpeg", "-disposition:v", "attached_pic"}
                : QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        // Every row uses the same MP3 sound, so the rows differ only in container and picture.
        QVERIFY(TestFixtures::runFfmpeg(picture + sound + encoding +
                                        QStringList{"-c:a", "libmp3lame", path}));
        auto task = makeTask(path.toStdString());
        task->mediaType = mediaType;
        task->durationMs = 3000;
        task->outTimeMs = 3000;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        // Played until the first position shows the range, then rewound.
        QTRY_VERIFY_WITH_TIMEOUT(editor.rangeControl()->marksShown(), 20000);
        auto *label = child<QLabel>(&editor, "previewNoticeLabel");
        QCOMPARE(label->isVisible(), notice);
        if (notice)
            QCOMPARE(label->text(), QString("此文件的画面无法预览, 仍可播放声音、设置时间范围"));
        // Unlike the unplayable file, play and the rate buttons stay enabled when only the picture
        // is missing.
        for (const char *name : {"pushButton_2", "JtoolButton", "LtoolButton"})
            QVERIFY2(child<QPushButton>(&editor, name)->isEnabled(), name);
        QTest::keyClick(&editor, Qt::Key_Space);
        QTRY_COMPARE(editor.player->playbackState(), QMediaPlayer::PlayingState);
        QTRY_VERIFY(editor.player->position() > 0);
        // The notice must stay as it was once playback has started, not appear or vanish then.
        QCOMPARE(label->isVisible(), notice);
        editor.close();
    }

    // The marks show the stored range on the time line there is: the task's duration before
    // the player has one, the player's once it arrives, also when the two differ.
    void marksFollowTheTimeLine()
    {
        auto task = makeTask();
        task->durationMs = 10000;
        task->inTimeMs = 2500;
        task->outTimeMs = 7500;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        MediaRangeControl *range = editor.rangeControl();
        qint64 playerDuration = 0;
        range->setClock([&playerDuration] { return playerDuration; }, [] { return 0; });
        auto *slider = child<MySlider>(&editor, "horizontalSlider");
        // Before the player reports a duration the line is the task's 10000 ms: 2500 and 7500
        // become 0.25 and 0.75.
        QCOMPARE(slider->inTime(), 0.25);
        QCOMPARE(slider->outTime(), 0.75);

        playerDuration = 20000;
        range->showTimeLine();
        // On the player's 20000 ms the same stored range is redrawn as 2500/20000 = 0.125 and
        // 7500/20000 = 0.375.
        QCOMPARE(slider->inTime(), 0.125);
        QCOMPARE(slider->outTime(), 0.375);
        // A player that measures the file shorter than the out time: the mark ends the groove.
        playerDuration = 5000;
        range->showTimeLine();
        // On 5000 ms, in is 0.5 and out would be 1.5, so it is clamped to the groove's end at 1.0;
        // the stored times are not cut to fit.
        QCOMPARE(slider->inTime(), 0.5);
        QCOMPARE(slider->outTime(), 1.0);
        QCOMPARE(task->inTimeMs, 2500);
        QCOMPARE(task->outTimeMs, 7500);
    }

    // A player that plays a file without a duration (an MP3 without a Xing header): the
    // position it reports is shown and taken by I on the task's duration.
    void playingWithoutDuration()
    {
        auto task = makeTask();
        task->durationMs = 12000;
        task->outTimeMs = 12000;
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        MediaRangeControl *range = editor.rangeControl();
        qint64 position = 0;
        // Duration 0 with a moving position: the 3000 ms reported is placed on the task's 12000 ms
        // line, so the slider sits at 0.25.
        range->setClock([] { return 0; }, [&position] { return position; });
        position = 3000;
        range->positionChanged(position);
        QCOMPARE(child<QLabel>(&editor, "nowtimelabel")->text(), QString("00:00:03,000"));
        QCOMPARE(child<MySlider>(&editor, "horizontalSlider")->nowTime(), 0.25);
        QTest::keyClick(&editor, Qt::Key_I);
        QCOMPARE(task->inTimeMs, 3000);
        QVERIFY(!range->marksShown());
    }

    // After a click on a radio button the keys still reach the editor's key table.
    void keysAfterAClick()
    {
        auto task = makeTask();
        VideoQtWidgets editor;
        editor.set_mytask(task.get());
        editor.rangeControl()->setClock([] { return 10001; }, [] { return 2500; });
        editor.show();
        // The window must be active for the focus check below; after a click on the radio button,
        // focus is expected back on the editor itself.
        QApplication::setActiveWindow(&editor);
        QVERIFY(QTest::qWaitForWindowActive(&editor));

        auto *mp3 = child<QRadioButton>(&editor, "mp3_radioButton");
        QTest::mouseClick(mp3, Qt::LeftButton, {}, mp3->rect().center());
        QCOMPARE(task->outSuffix, std::string("mp3"));
        QWidget *focus = QApplication::focusWidget();
        QCOMPARE(focus, &editor);
        QTest::keyClick(focus, Qt::Key_I);
        QCOMPARE(task->inTimeMs, 2500);

        // The rate is expected to go from 1.0 to -1.0 after two J presses, to 0.5 after L, and
        // back to 1.0 with Space.
        QTest::keyClick(focus, Qt::Key_J);
        QTest::keyClick(focus, Qt::Key_J);
        QCOMPARE(editor.player->playbackRate(), -1.0);
        QTest::keyClick(focus, Qt::Key_L);
        QCOMPARE(editor.player->playbackRate(), 0.5);
        QTest::keyClick(focus, Qt::Key_Space);
        QCOMPARE(editor.player->playbackRate(), 1.0);
    }

    // Closing the editor by its button or by the window redraws the row and deletes it.
    void closingRedrawsTheRow_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<bool>("inList");
        QTest::newRow("button, list") << true << true;
        QTest::newRow("window, list") << false << true;
        QTest::newRow("window, row alone") << false << false;
    }

    void closingRedrawsTheRow()
    {
        QFETCH(bool, byButton);
        QFETCH(bool, inList);

        // tasks is declared before list, so the list, which is given a pointer to it, is destroyed
        // first.
        AVS_TaskList tasks{makeTask()};
        TaskQListWidget list;
        // The row on its own is owned here; in the list case the row belongs to the list.
        std::unique_ptr<AVS_TaskCustomItem> alone;
        AVS_TaskCustomItem *row = nullptr;
        if (inList) {
            list.addData(&tasks);
            list.reloadData();
            row = list.rowWidget(0);
        } else {
            alone = std::make_unique<AVS_TaskCustomItem>(tasks[0].get(), 0);
            row = alone.get();
        }
        // editpushButt is declared on the base TaskCustomItem; the spy confirms the button click
        // emitted it exactly once.
        QSignalSpy edit(row, &TaskCustomItem::editpushButt);
        child<QPushButton>(row, "editpushButt")->click();
        QCOMPARE(edit.count(), 1);
        // A QPointer becomes null once the editor is deleted, which is how the test sees that
        // closing destroyed it.
        QPointer<VideoQtWidgets> editor = qobject_cast<VideoQtWidgets *>(row->editor);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QString("song"));

        // Toggling a stem changes the task, so the row's info text can show whether it was redrawn
        // from the task after the close.
        child<QCheckBox>(editor, "Instrumental_checkBox")->click();
        if (byButton)
            child<QPushButton>(editor, "tohomepushButton")->click();
        else
            editor->close();
        // The row text is checked right after the close, while the deletion is awaited with
        // QTRY_VERIFY because it can happen later through the event loop.
        QVERIFY(child<QLabel>(row, "info_label")->text().contains("type: 0 [ 1,]"));
        QTRY_VERIFY(editor.isNull());
        // In the list case the list must also drop its record of the editor.
        if (inList)
            QCOMPARE(list.editors().count(), 0);
    }
};

// QTEST_MAIN, unlike a GUI-less test, builds a QApplication, which the widgets here need.
QTEST_MAIN(TestAvsEditor)
#include "tst_avs_editor.moc"
