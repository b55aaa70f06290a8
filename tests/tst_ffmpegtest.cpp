/*
 * Tests the FFMPEGTest page, a widget that takes raw RGB frames from a QProcess running ffmpeg,
 * reads frame size, frame rate and duration from ffmpeg's stderr description, and shows the frames
 * in its label. The tests either feed stdout and stderr text directly through feedStandardOutput
 * and feedStandardError, run a real ffmpeg on a generated clip, or set the frame fields by hand
 * and call runTask. Frame bytes can arrive before the size is known, so the counts are checked
 * both before and after the description.
 */
#include "FFMPEGTest.h"
#include "TestFixtures.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The hidden ffmpeg test page.
class TestFfmpegTestPage : public QObject
{
    Q_OBJECT

private slots:
    void constructs();
    void buttonBuildsAndDropsAnEngine();
    void outputBeforeSizeIsKept();
    void describesRealDecoding();
    void framesShowWithoutBlocking();
    void runTaskWithoutFrameRateDoesNothing();
};

// A fresh page keeps the designer's placeholder texts, owns an idle process, and has every frame
// field at zero.
void TestFfmpegTestPage::constructs()
{
    FFMPEGTest page;
    QCOMPARE(page.objectName(), QString("FFMPEGTest"));
    QCOMPARE(page.size(), QSize(704, 517));
    QCOMPARE(page.findChild<QLabel *>("label")->text(), QString("TextLabel"));
    QCOMPARE(page.findChild<QPushButton *>("pushButton")->text(), QString("PushButton"));
    QCOMPARE(page.process->parent(), &page);
    QCOMPARE(page.process->state(), QProcess::NotRunning);
    QVERIFY(page.frameData.isEmpty());
    QCOMPARE(page.frameWidth, 0);
    QCOMPARE(page.frameHeight, 0);
    QCOMPARE(page.fps, 0.0f);
    QCOMPARE(page.durationMs, 0);
    QCOMPARE(page.frameCount, 0);
    QVERIFY(FFMPEGTest::developerVideoPath.startsWith('/'));
}

void TestFfmpegTestPage::buttonBuildsAndDropsAnEngine()
{
    FFMPEGTest page;
    // The engine announces itself when it is built; the click must leave nothing running.
    QTest::ignoreMessage(QtDebugMsg, "加载SR模块");
    // ignoreMessage also fails the test if that debug line never appears, so the click is shown to
    // have built the engine.
    page.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(page.process->state(), QProcess::NotRunning);
}

void TestFfmpegTestPage::outputBeforeSizeIsKept()
{
    FFMPEGTest page;
    // Raw frames before the description: no frame size yet, nothing to count.
    page.feedStandardOutput(QByteArray(12, '\x7f'));
    // The 12 bytes are held although no frame size is known yet, so neither count moves.
    QCOMPARE(page.frameCount, 0);
    QCOMPARE(page.framesAvailable(), 0);

    page.feedStandardError("  Stream #0:0: Video: rawvideo (RGB[24] / 0x18424752), rgb24, 2x2, "
                           "q=2-31, 25 fps, 25 tbn\n");
    // A 2x2 rgb24 frame is 2 × 2 × 3 = 12 bytes, so the 12 bytes already held become one available
    // frame.
    QCOMPARE(page.frameWidth, 2);
    QCOMPARE(page.frameHeight, 2);
    QCOMPARE(page.fps, 25.0f);
    QCOMPARE(page.framesAvailable(), 1);
    page.feedStandardOutput(QByteArray(12, '\x10'));
    // With another 12 bytes, 24 are held and two frames are available, while frameCount rises only
    // by the one whole frame fed after the size was known.
    QCOMPARE(page.frameCount, 1);
    QCOMPARE(page.framesAvailable(), 2);
    page.feedStandardOutput(QByteArray(5, '\x10'));
    // Five more bytes (29 held) are less than a further 12-byte frame, so frameCount stays at 1.
    QCOMPARE(page.frameCount, 1);
}

void TestFfmpegTestPage::describesRealDecoding()
{
    QTemporaryDir dir;
    const QString video = TestFixtures::makeVideo(dir.path(), "clip.mp4", 1.0, false, "64x36", 30);
    QVERIFY(!video.isEmpty());

    FFMPEGTest page;
    page.process->start(TestFixtures::ffmpegPath(),
                        {"-hide_banner", "-i", video, "-f", "image2pipe", "-pix_fmt", "rgb24",
                         "-vcodec", "rawvideo", "-"});
    QVERIFY(page.process->waitForStarted());
    // Waits up to 20 s for ffmpeg to finish decoding the 1 s clip.
    QTRY_COMPARE_WITH_TIMEOUT(page.process->state(), QProcess::NotRunning, 20000);
    // Lets any output signals still queued after the process ended be handled before the fields
    // are read.
    QCoreApplication::processEvents();

    QCOMPARE(page.frameWidth, 64);
    QCOMPARE(page.frameHeight, 36);
    QCOMPARE(page.fps, 30.0f);
    QCOMPARE(page.durationMs, 1000);
    // A 1 s clip at 30 fps gives 30 frames of 64 × 36 × 3 = 6912 bytes, 207360 bytes in all.
    QCOMPARE(page.framesAvailable(), 30);
    QCOMPARE(page.frameData.size(), 30 * 64 * 36 * 3);
}

void TestFfmpegTestPage::framesShowWithoutBlocking()
{
    FFMPEGTest page;
    page.frameWidth = 2;
    page.frameHeight = 1;
    page.fps = 1; // 30 frames to show, of which only two ever arrive
    // Two 2x1 frames of 6 bytes each: the first all red, the second all blue.
    page.frameData = QByteArray("\xff\x00\x00\xff\x00\x00"
                                "\x00\x00\xff\x00\x00\xff",
                                12);

    page.runTask();
    // The first frame is up at once, the second waits for the timer: the call did not sleep.
    QCOMPARE(page.shownFrames, 1);
    QVERIFY(page.isShowingFrames());
    auto *label = page.findChild<QLabel *>("label");
    QCOMPARE(label->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    // The decoder is not running: after the frames at hand the display stops by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isShowingFrames(), 5000);
    // At 1 fps the second frame follows about a second later, well inside the 5 s wait.
    QCOMPARE(page.shownFrames, 2);
    QCOMPARE(label->pixmap().toImage().pixelColor(1, 0), QColor(Qt::blue));
    // The label takes the frame's own 2x1 size.
    QCOMPARE(label->size(), QSize(2, 1));
}

void TestFfmpegTestPage::runTaskWithoutFrameRateDoesNothing()
{
    FFMPEGTest page;
    // The page holds bytes, but fps, width and height are still 0 from construction.
    page.frameData = QByteArray(30, '\0');
    page.runTask();
    // Nothing starts, no frame is counted, and the label keeps its placeholder text.
    QVERIFY(!page.isShowingFrames());
    QCOMPARE(page.shownFrames, 0);
    QCOMPARE(page.findChild<QLabel *>("label")->text(), QString("TextLabel"));
}

QTEST_MAIN(TestFfmpegTestPage)
#include "tst_ffmpegtest.moc"
