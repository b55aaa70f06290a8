/*
 * Drives the ffmpeg executable as a child process in three ways. A tracked conversion (runProcess)
 * has its standard error split into lines and read for duration, progress, the output header and a
 * full disk. A probe (loadFile_sync) keeps its error text and one raw frame for the size,
 * duration, stream and thumbnail queries. One-shot children decode a picture or print the version.
 * runProcess and cancel share the canceled and m_running flags. success is settled only by
 * completeRun at the end of a run. The probe queries answer from the last loadFile_sync, through
 * probeText and stdoutData.
 */
#include "FFMPEG_Strategy.h"

#include "ChildProcess.h"
#include "ChildWait.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {
// A "Duration: N/A" line does not match, so no duration is taken from it.
const QRegularExpression
    durationPattern(QStringLiteral("\\sDuration: (\\d\\d):(\\d\\d):(\\d\\d\\.\\d\\d)"));
const QRegularExpression timePattern(QStringLiteral("\\stime=(\\d\\d):(\\d\\d):(\\d\\d\\.\\d\\d)"));
const QRegularExpression outputPattern(QStringLiteral("Output \\#\\d+, (.+)"));

// The probe's scale filter spells out 160 x 90 as literal text, so a change here must be made
// there too.
constexpr int thumbWidth = 160;
constexpr int thumbHeight = 90;

// hh:mm:ss.xx in single precision, as ffmpeg's clock texts have always been read here.
float clockSeconds(const QRegularExpressionMatch &match)
{
    const int h = match.captured(1).toInt();
    const int m = match.captured(2).toInt();
    const float s = match.captured(3).toFloat();
    // For 00:01:30.50 this gives 30.5 + (1 * 60 + 0 * 3600) = 90.5 seconds.
    return s + float(m * 60 + h * 3600);
}

qint64 clockMs(const QRegularExpressionMatch &match)
{
    const float ms = clockSeconds(match) * 1000.0f;
    // Truncates toward zero: 90.5 s gives 90500 ms.
    return qint64(ms);
}

} // namespace

// process is a QObject child of this strategy and is deleted with it; ffmpegPath can be changed
// before any run.
FFMPEG_Strategy::FFMPEG_Strategy(QObject *parent)
    : QObject(parent)
    , process(new QProcess(this))
    , ffmpegPath(defaultFfmpegPath())
{
    ChildProcess::dieWithParent(*process);
    connect(process, &QProcess::readyReadStandardError, this,
            &FFMPEG_Strategy::onReadyReadStandardError);
    // Nothing reads the conversion's standard output; drop it so it cannot pile up.
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this] { process->readAllStandardOutput(); });
    // Emitted for each end of the child, whether it ended by itself or was killed.
    connect(process, &QProcess::finished, this, [this](int, QProcess::ExitStatus) {
        qDebug() << "ffmpeg进程完成";
        emit finished();
    });
}

QStringList FFMPEG_Strategy::fileStartOffset(const QString &seconds)
{
    return {"-itsoffset", seconds};
}

QString FFMPEG_Strategy::secondsText(double seconds)
{
    return QString::number(seconds, 'f', 6);
}

QStringList FFMPEG_Strategy::inputArguments(const QString &path)
{
    // The suffixes ffmpeg 5.1's image2 reader claims (its table of picture suffixes).
    static const QStringList image2Suffixes{
        "jpeg",     "jpg",      "jps",      "mpo",   "ljpg",   "jls", "png",  "pns",   "mng", "ppm",
        "pnm",      "pgm",      "pgmyuv",   "pbm",   "pam",    "pfm", "phm",  "cri",   "pix", "dds",
        "mpg1-img", "mpg2-img", "mpg4-img", "y",     "raw",    "bmp", "tga",  "tiff",  "tif", "dng",
        "sgi",      "ptx",      "pcd",      "pcx",   "pic",    "pct", "pict", "sun",   "ras", "rs",
        "im1",      "im8",      "im24",     "im32",  "sunras", "svg", "svgz", "j2c",   "jp2", "jpc",
        "j2k",      "dpx",      "exr",      "yuv10", "webp",   "xbm", "xpm",  "xface", "xwd", "img",
        "ximg",     "timg",     "vbn",      "jxl",   "qoi"};
    // The pattern is the whole path: a "%" in a folder's name counts too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // shot%d.tga gives -f image2 -pattern_type none -i shot%d.tga; clip%1.mp4 keeps a plain -i,
    // since mp4 is not in the list.
    if (path.contains('%') && image2Suffixes.contains(suffix))
        return {"-f", "image2", "-pattern_type", "none", "-i", path};
    return {"-i", path};
}

QString FFMPEG_Strategy::defaultFfmpegPath()
{
    const QString overridden = qEnvironmentVariable("MIRAVO_FFMPEG");
    // An empty MIRAVO_FFMPEG counts the same as an unset one.
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + "/../Resources/ffmpeg";
}

bool FFMPEG_Strategy::stopRequested() const
{
    // Either flag stops the run; a null pointer counts as not set.
    return (stopFlag && stopFlag->load()) || (taskStopFlag && taskStopFlag->load());
}

bool FFMPEG_Strategy::runProcess(QList<QString> args, int mode)
{
    // Every per-run flag is reset first, so a child that fails to start leaves success and
    // canceled false for this call, not as an earlier run left them.
    success = false;
    noSpace = false;
    canceled = false;
    this->mode = mode;
    m_pendingLine.clear();
    m_outputSeen = false;

    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(ffmpegPath, args, QIODevice::ReadWrite);
    if (!process->waitForStarted(-1))
        return false;
    // With no input, ffmpeg answers "no" to any question instead of waiting for a key.
    process->closeWriteChannel();

    m_running = true;
    // -1 sets no time limit; the predicate is checked between slices and covers both cancel and
    // the two stop flags.
    const bool ended =
        ChildWait::sliced(*process, -1, [this] { return canceled || stopRequested(); });
    m_running = false;
    // A wait ended by the predicate counts as a cancel, so a raised stop flag also reports
    // canceled.
    if (!ended)
        canceled = true;

    // Reads what arrived after the last readyRead, so the tail is parsed before completeRun
    // settles success.
    feedStandardError(process->readAllStandardError());
    completeRun(process->exitStatus(), process->exitCode());
    // Success never survives a cancel, whatever completeRun decided.
    if (canceled)
        success = false;
    return ended && !canceled;
}

void FFMPEG_Strategy::cancel()
{
    if (process->state() == QProcess::NotRunning)
        return;
    canceled = true;
    // While runProcess waits, the kill ends its slice loop; the predicate has already seen
    // canceled.
    process->kill();
    // Inside runProcess the slice loop sees the end; waiting here would nest in its wait.
    if (!m_running)
        process->waitForFinished(30000);
}

void FFMPEG_Strategy::onReadyReadStandardError()
{
    feedStandardError(process->readAllStandardError());
}

void FFMPEG_Strategy::feedStandardError(const QByteArray &bytes)
{
    m_pendingLine += bytes;
    // Progress lines end in a carriage return, the others in a line feed.
    qsizetype end = m_pendingLine.size();
    // Scans back to the last line end: pending "abc\rdef" gives end 4, so "abc\r" is parsed and
    // "def" waits for more bytes.
    while (end > 0 && m_pendingLine[end - 1] != '\n' && m_pendingLine[end - 1] != '\r')
        --end;
    if (end == 0)
        return;
    // Bytes are decoded only up to a line end, so a character split between two reads stays whole
    // in the pending bytes.
    const QString chunk = QString::fromLocal8Bit(m_pendingLine.constData(), end);
    m_pendingLine.remove(0, end);
    parseChunk(chunk);
}

void FFMPEG_Strategy::completeRun(QProcess::ExitStatus status, int exitCode)
{
    if (!m_pendingLine.isEmpty()) {
        // A last line with no line end, left when the child ended, is parsed once here.
        const QString rest = QString::fromLocal8Bit(m_pendingLine);
        m_pendingLine.clear();
        parseChunk(rest);
    }
    // The output line is required, so a run that stopped before opening its output is no success
    // even with exit code 0.
    success = m_outputSeen && !noSpace && status == QProcess::NormalExit && exitCode == 0;
}

void FFMPEG_Strategy::parseChunk(const QString &chunk)
{
    // Each pattern takes only its first match in the chunk, so a chunk holding several progress
    // lines reports the earliest.
    const QRegularExpressionMatch duration = durationPattern.match(chunk);
    if (duration.hasMatch())
        durationMs = clockMs(duration);

    const QRegularExpressionMatch time = timePattern.match(chunk);
    // runProcess does not clear durationMs, so a run whose text has no Duration line uses the last
    // one seen. For time=00:00:45.25 and 90500 ms: 45250 / 90500 = 0.5.
    if (time.hasMatch() && durationMs > 0) {
        const float done = clockSeconds(time) * 1000.0f;
        const float ratio = done / float(durationMs);
        // Clamped because time= can pass the input's duration.
        emit progress(std::clamp(ratio, 0.0f, 1.0f), mode);
    }

    // A line such as "Output #0, wav, ..." sets m_outputSeen, which completeRun requires for
    // success.
    if (outputPattern.match(chunk).hasMatch())
        m_outputSeen = true;
    // ffmpeg keeps the C locale, so its words for ENOSPC are always these.
    if (chunk.contains(QLatin1String("No space left on device")))
        noSpace = true;
}

bool FFMPEG_Strategy::loadFile_sync(QString path)
{
    // A local child, apart from process, so a probe leaves a conversion's state alone.
    QProcess probe;
    ChildProcess::dieWithParent(probe);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    // The second frame, squeezed to 160 x 90, as raw RGB on standard output.
    QStringList args = inputArguments(path);
    // The select filter picks frame index 1, the second frame; an input with one frame yields no
    // bytes, and ThumbnailImage then gives an all-black picture.
    args += {"-vf", "select='eq(n,1)',scale=w=160:h=90", "-vframes", "1"};
    args += {"-f", "image2pipe", "-pix_fmt", "rgb24", "-vcodec", "rawvideo", "-"};
    probe.start(ffmpegPath, args);
    if (!probe.waitForStarted(-1))
        return false;
    probe.closeWriteChannel();
    // The stop test always answers no, so only probeTimeoutMs ends the wait early.
    if (!ChildWait::painting(probe, probeTimeoutMs, [] { return false; })) {
        qDebug() << "ffmpeg探测超时" << path;
        return false;
    }
    // The exit code is not checked; whatever standard error holds becomes probeText.
    probeText = QString::fromUtf8(probe.readAllStandardError());
    stdoutData = probe.readAllStandardOutput();
    qDebug().noquote() << probeText;
    return true;
}

QSize FFMPEG_Strategy::getSize()
{
    const QSize size = inputPictureSize();
    if (size.isValid())
        qDebug() << "Width: " << size.width() << "Height: " << size.height();
    return size;
}

qint64 FFMPEG_Strategy::getDuration()
{
    const QRegularExpressionMatch match = durationPattern.match(probeText);
    // Gives -1 when the probe printed no matching Duration line, or before any probe.
    if (!match.hasMatch())
        return -1;
    const qint64 ms = clockMs(match);
    qDebug() << "Duration: " << ms;
    return ms;
}

MediaDescription FFMPEG_Strategy::description() const
{
    return MediaDescription::read(probeText);
}

QSize FFMPEG_Strategy::inputPictureSize() const
{
    const MediaDescription described = description();
    const MediaDescription::Stream *picture = described.picture();
    // (-1, -1) is the invalid size, used also when the stream's size was not read.
    return picture && picture->size.isValid() ? picture->size : QSize(-1, -1);
}

bool FFMPEG_Strategy::hasVideoStream() const
{
    const QSize size = inputPictureSize();
    // Stricter than isValid, which accepts a 0 x 0 size.
    return size.width() > 0 && size.height() > 0;
}

bool FFMPEG_Strategy::hasAudioStream() const
{
    return description().hasSamples();
}

bool FFMPEG_Strategy::isStillPicture() const
{
    return description().isStillPicture();
}

QImage FFMPEG_Strategy::decodePicture(const QString &path, const QSize &maxSize, int timeoutMs)
{
    // min(iw, limit) never enlarges, and force_original_aspect_ratio=decrease shrinks the other
    // side to keep the aspect: a 4000 x 2000 picture within 1000 x 1000 becomes 1000 x 500.
    const QString fit =
        QString("scale=w='min(iw,%1)':h='min(ih,%2)':force_original_aspect_ratio=decrease:"
                "flags=area")
            .arg(maxSize.width())
            .arg(maxSize.height());
    // Uncompressed PNG: quick to write and read, and it keeps alpha and 16-bit depth.
    QStringList args = QStringList{"-nostdin", "-v", "error"} + inputArguments(path);
    args += {"-frames:v", "1", "-vf", fit};
    args += {"-f", "image2pipe", "-c:v", "png", "-compression_level", "0", "-"};
    QProcess decoder;
    ChildProcess::dieWithParent(decoder);
    decoder.setProcessChannelMode(QProcess::SeparateChannels);
    decoder.start(ffmpegPath, args);
    if (!decoder.waitForStarted(-1))
        return {};
    decoder.closeWriteChannel();
    // Either stop flag ends the wait early; a stopped or timed-out decode returns a null image.
    if (!ChildWait::painting(decoder, timeoutMs, [this] { return stopRequested(); })) {
        qDebug() << "ffmpeg解码图片失败" << path;
        return {};
    }
    if (decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0) {
        qDebug() << "ffmpeg解码图片失败" << path << decoder.readAllStandardError();
        return {};
    }
    // Also gives a null image when the bytes are not a PNG that QImage can read.
    return QImage::fromData(decoder.readAllStandardOutput(), "PNG");
}

QImage FFMPEG_Strategy::ThumbnailImage(int, int)
{
    // The black fill shows in every row the data does not reach.
    QImage image(thumbWidth, thumbHeight, QImage::Format_RGB888);
    image.fill(Qt::black);
    const qsizetype lineBytes = thumbWidth * 3;
    const char *source = stdoutData.constData();
    qsizetype left = stdoutData.size();
    for (int y = 0; y < thumbHeight && left > 0; ++y) {
        // Each row takes at most 480 bytes (160 * 3): 43200 bytes fill all 90 rows, and fewer
        // leave the last rows partly or wholly black.
        const qsizetype n = std::min(left, lineBytes);
        std::memcpy(image.scanLine(y), source, size_t(n));
        source += n;
        left -= n;
    }
    return image;
}

void FFMPEG_Strategy::loadFfmpegBin()
{
    QProcess child;
    ChildProcess::dieWithParent(child);
    // What ffmpeg -version prints is read and dropped, and nothing here reports whether it ran.
    child.start(ffmpegPath, {"-version"});
    if (!child.waitForStarted(-1))
        return;
    child.closeWriteChannel();
    // Waits at most probeTimeoutMs; the result of the wait is not used.
    ChildWait::sliced(child, probeTimeoutMs, [] { return false; });
    child.readAllStandardError();
}
