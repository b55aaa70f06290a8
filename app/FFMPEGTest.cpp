/*
 * Decodes a fixed video with ffmpeg into raw RGB24 frames in memory and plays them back one by one
 * on a label. runFFMPEG clears the buffer and starts the process. The standard-output handler
 * appends the pipe's bytes to frameData. The standard-error handler shows the log text and reads
 * duration, picture size and frame rate from it. Until a size has been read, frameBytes is 0, so
 * no frame can be counted or shown. runTask then starts a chain of single-shot timer ticks through
 * showNextFrame, which shows one frame per tick and polls again while frames are still arriving.
 */
#include "FFMPEGTest.h"
#include "ui_FFMPEGTest.h"

#include "FFMPEG_Strategy.h"
#include "SR_ESRGAN_ncnn_Strategy.h"

#include <QDebug>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {
constexpr int kFrameWaitMs = 500;   // a frame that has not arrived yet is looked for again
constexpr int kFramePauseMs = 1000; // each frame stays this long
// Length of the playback in seconds of video; framesToShow multiplies it by the frame rate read,
// so 25 fps gives 750 frames.
constexpr int kShownSeconds = 30;

// Hours, minutes and seconds with hundredths; feedStandardError sums them, so 00:01:02.50 becomes
// 62.5 s and durationMs 62500.
const QRegularExpression kDurationPattern(R"(\sDuration: (\d\d):(\d\d):(\d\d\.\d\d))");
// Width and height on a video stream line, such as 1920x1080; the greedy .* before the pair means
// the last matching pair on the line is captured.
const QRegularExpression kSizePattern(R"(\sStream.*Video:.*\b(\d+)x(\d+)\b)");
const QRegularExpression kFpsPattern(R"(\sStream.*Video:.*\b(\d+)\s+fps\b)");
// The position on ffmpeg's status lines, as in time=00:00:05.12.
const QRegularExpression kTimePattern(R"(\stime=([\d:.]+))");
} // namespace

const QString FFMPEGTest::developerVideoPath =
    QStringLiteral("/Users/developer/Downloads/test_video.mp4");

// The process and the timer are children of the widget and go with it; ui is deleted by hand in
// the destructor.
FFMPEGTest::FFMPEGTest(QWidget *parent)
    : QWidget(parent)
    , process(new QProcess(this))
    , ui(new Ui::FFMPEGTest)
    , m_frameTimer(new QTimer(this))
{
    ui->setupUi(this);
    // Single-shot, so each showNextFrame decides whether another tick comes and after how long:
    // the short wait for a missing frame or the full pause after a shown one.
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, &FFMPEGTest::showNextFrame);
    connect(process, &QProcess::readyReadStandardOutput, this,
            &FFMPEGTest::onReadyReadStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this,
            &FFMPEGTest::onReadyReadStandardError);
}

// The timer is stopped first so no tick runs during teardown; a running ffmpeg is killed and
// waited for up to three seconds before its QProcess goes away.
FFMPEGTest::~FFMPEGTest()
{
    m_frameTimer->stop();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
    delete ui;
}

qint64 FFMPEGTest::frameBytes() const
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return 0;
    // Three bytes per pixel for rgb24, widened to qint64 before multiplying; 1920x1080 gives
    // 6220800 bytes.
    return qint64(frameWidth) * frameHeight * 3;
}

qint64 FFMPEGTest::framesAvailable() const
{
    const qint64 bytes = frameBytes();
    // Only whole frames count: 13000000 bytes of 1920x1080 frames give 2, and the partial third is
    // ignored.
    return bytes > 0 ? frameData.size() / bytes : 0;
}

int FFMPEGTest::framesToShow() const
{
    // Zero until a frame rate has been read, which makes runTask return at once.
    const float frames = fps * kShownSeconds;
    return frames > 0 ? int(frames) : 0;
}

bool FFMPEGTest::isShowingFrames() const
{
    return m_frameTimer->isActive();
}

void FFMPEGTest::runFFMPEG(long startMs, long endMs)
{
    // Frame indexes start at the new run's first frame; the size and rate stay as last read until
    // standard error reports new ones.
    frameData.clear();
    // -ss and -t take seconds, so the milliseconds are divided by 1000 ('g' prints 1500 ms as
    // 1.5); rawvideo rgb24 to "-" puts bare pixel rows on standard output, frame after frame.
    const QStringList arguments = {"-i",       developerVideoPath,
                                   "-ss",      QString::number(startMs / 1000.0, 'g'),
                                   "-t",       QString::number(endMs / 1000.0, 'g'),
                                   "-f",       "image2pipe",
                                   "-pix_fmt", "rgb24",
                                   "-vcodec",  "rawvideo",
                                   "-"};
    // Returns at once; output arrives through the two ready-read connections made in the
    // constructor.
    process->start(FFMPEG_Strategy::defaultFfmpegPath(), arguments);
}

void FFMPEGTest::onReadyReadStandardOutput()
{
    feedStandardOutput(process->readAllStandardOutput());
}

void FFMPEGTest::feedStandardOutput(const QByteArray &bytes)
{
    // Pipe reads need not end on frame boundaries, so bytes are only appended and frames are
    // derived from the total size.
    frameData.append(bytes);
    // Frames cannot be counted before standard error has told the picture size.
    const qint64 frame = frameBytes();
    // frameCount rises only on a read that leaves the buffer holding a whole number of frames; a
    // read ending mid-frame counts nothing.
    if (frame == 0 || frameData.size() % frame != 0)
        return;
    qDebug() << "帧数据" << frameData.size() << frameData.size() / frame;
    ++frameCount;
}

void FFMPEGTest::onReadyReadStandardError()
{
    feedStandardError(QStringDecoder(QStringDecoder::System)(process->readAllStandardError()));
}

void FFMPEGTest::feedStandardError(const QString &text)
{
    qDebug() << text;
    // The latest log chunk is shown as text over the whole widget until showNextFrame puts a
    // picture there.
    ui->label->setText(text);
    ui->label->resize(size());

    // Each chunk is searched on its own; a value missing from a chunk keeps what an earlier chunk
    // set.
    const QRegularExpressionMatch duration = kDurationPattern.match(text);
    if (duration.hasMatch()) {
        const float seconds = duration.captured(3).toFloat() + duration.captured(2).toFloat() * 60 +
                              duration.captured(1).toFloat() * 3600;
        durationMs = qint64(seconds * 1000);
        qDebug() << "Duration: " << seconds << " seconds";
    }
    const QRegularExpressionMatch picture = kSizePattern.match(text);
    if (picture.hasMatch()) {
        frameWidth = picture.captured(1).toInt();
        frameHeight = picture.captured(2).toInt();
        qDebug() << "Resolution: " << frameWidth << "x" << frameHeight;
    }
    const QRegularExpressionMatch rate = kFpsPattern.match(text);
    if (rate.hasMatch()) {
        fps = rate.captured(1).toFloat();
        qDebug() << "Frame Count: " << fps;
    }
    // The position is read and not used.
    [[maybe_unused]] const QString position = kTimePattern.match(text).captured(1);
}

void FFMPEGTest::runTask()
{
    // Nothing plays before a frame rate has been read.
    if (framesToShow() <= 0)
        return;
    // Each call restarts from the first buffered frame.
    shownFrames = 0;
    showNextFrame();
}

void FFMPEGTest::showNextFrame()
{
    // Ends the chain once framesToShow frames have been shown.
    if (shownFrames >= framesToShow())
        return;
    const qint64 frame = frameBytes();
    if (frame == 0 || framesAvailable() <= shownFrames) {
        // Wait for the frame only while the decoder may still deliver it.
        if (process->state() != QProcess::NotRunning)
            m_frameTimer->start(kFrameWaitMs);
        return;
    }
    // The image wraps frameData's memory at frame shownFrames (frame 2 of 1920x1080 starts at byte
    // 12441600); fromImage makes the pixmap its own copy, and rows are packed, hence the stride of
    // width times 3.
    const QImage image(reinterpret_cast<const uchar *>(frameData.constData()) + shownFrames * frame,
                       frameWidth, frameHeight, frameWidth * 3, QImage::Format_RGB888);
    ui->label->setPixmap(QPixmap::fromImage(image));
    ui->label->resize(frameWidth, frameHeight);
    ++shownFrames;
    m_frameTimer->start(kFramePauseMs);
}

void FFMPEGTest::on_pushButton_clicked()
{
    auto engine = std::make_unique<SR_ESRGAN_ncnn_Strategy>();
}
