/*
 * Builds and inspects media for the tests by driving the bundled ffmpeg and, for some pictures and
 * photos, the convert tool and python3. Each make function writes a file into a folder and returns
 * its path, or an empty string when the tool failed. The reading functions run ffmpeg over a file
 * and parse what it prints on standard error: running times, frame timings, luma, sound peaks,
 * stream descriptions and first frames. A few files are written byte by byte instead: a TIFF, a
 * bottom-up TGA, an EXIF orientation segment and a turned MP4 track matrix.
 */
#include "TestFixtures.h"

#include "TaskBasis.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace {
// Runs a tool with its output passed through to the test's own and its input closed. The tool gets
// 10 s to start and 120 s to finish; one that overruns is killed and counts as failed, as does a
// crash or a non-zero exit code.
bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

QString TestFixtures::ffmpegPath()
{
    // The ffmpeg kept in the Resources folder next to the test executable's folder.
    return QCoreApplication::applicationDirPath() + "/../Resources/ffmpeg";
}

bool TestFixtures::runFfmpeg(const QStringList &arguments)
{
    // Every run overwrites its output (-y), prints only errors and reads no keyboard input. A
    // failing call therefore shows why in the test log and cannot stall on a prompt.
    return runTool(ffmpegPath(),
                   QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + arguments);
}

QString TestFixtures::makeWav(const QString &dir, const QString &fileName, double seconds,
                              int sampleRate, int channels, int frequency)
{
    const QString path = QDir(dir).filePath(fileName);
    // A lavfi sine source. seconds goes in with QString's default number formatting, so 1.5
    // becomes "duration=1.5".
    const QString source = QString("sine=frequency=%1:sample_rate=%2:duration=%3")
                               .arg(frequency)
                               .arg(sampleRate)
                               .arg(seconds);
    const bool ok = runFfmpeg(
        {"-f", "lavfi", "-i", source, "-ac", QString::number(channels), "-c:a", "pcm_s16le", path});
    return ok ? path : QString();
}

QString TestFixtures::makeVideo(const QString &dir, const QString &fileName, double seconds,
                                bool withAudio, const QString &size, int fps)
{
    const QString path = QDir(dir).filePath(fileName);
    // A moving test pattern of the given size and rate. With sound, a 440 Hz tone joins as a
    // second input, and -shortest ends the file with the shorter stream.
    QStringList arguments{
        "-f", "lavfi", "-i",
        QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(seconds)};
    if (withAudio)
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)
                  << "-c:a"
                  << "aac"
                  << "-ac"
                  << "2";
    arguments << "-c:v"
              << "libx264"
              << "-pix_fmt"
              << "yuv420p"
              << "-shortest" << path;
    return runFfmpeg(arguments) ? path : QString();
}

namespace {
// One sample file: its kind name used by tests, the file name it gets, whether it has a picture,
// and the encoder options that choose its format.
struct Sample
{
    const char *kind;
    const char *fileName;
    bool video;
    QStringList encoding; // output options after the inputs
};

const QList<Sample> &samples()
{
    // Built once on first use. sampleOf returns pointers into it, which stay valid for the rest of
    // the program.
    static const QList<Sample> table{
        // No Xing/Info header: the media player reports no duration for it.
        {"mp3", "plain.mp3", false, {"-c:a", "libmp3lame", "-write_xing", "0"}},
        {"mp3 xing", "xing.mp3", false, {"-c:a", "libmp3lame"}},
        {"aac", "raw.aac", false, {"-c:a", "aac", "-f", "adts"}},
        {"ac3", "tone.ac3", false, {"-c:a", "ac3"}},
        {"mp2", "tone.mp2", false, {"-c:a", "mp2"}},
        {"flac", "tone.flac", false, {"-c:a", "flac"}},
        {"ogg", "tone.ogg", false, {"-c:a", "libvorbis"}},
        {"wav", "tone.wav", false, {"-c:a", "pcm_s16le"}},
        {"mp4", "clip.mp4", true, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"mpeg-ts",
         "clip.ts",
         true,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"}},
        {"mpeg-ps", "clip.mpg", true, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
        {"wav no suffix", "tone", false, {"-c:a", "pcm_s16le", "-f", "wav"}},
    };
    return table;
}

const Sample *sampleOf(const QString &kind)
{
    for (const Sample &sample : samples()) {
        // A linear search by kind. An unknown kind gives nullptr, which the callers turn into an
        // empty name, false or an empty path.
        if (kind == QLatin1String(sample.kind))
            return &sample;
    }
    return nullptr;
}
} // namespace

QStringList TestFixtures::sampleKinds()
{
    QStringList kinds;
    for (const Sample &sample : samples())
        kinds << sample.kind;
    return kinds;
}

QString TestFixtures::sampleFileName(const QString &kind)
{
    const Sample *sample = sampleOf(kind);
    return sample ? QString(sample->fileName) : QString();
}

bool TestFixtures::sampleIsVideo(const QString &kind)
{
    const Sample *sample = sampleOf(kind);
    return sample && sample->video;
}

QString TestFixtures::makeSample(const QString &dir, const QString &kind, double seconds)
{
    const Sample *sample = sampleOf(kind);
    if (!sample)
        return {};
    const QString path = QDir(dir).filePath(sample->fileName);
    QStringList arguments;
    // Video samples take the test pattern as input 0 and the tone as input 1; audio-only ones have
    // just the tone. Both are set to 2 channels before the sample's own encoding options.
    if (sample->video)
        arguments << "-f"
                  << "lavfi"
                  << "-i" << QString("testsrc2=size=64x36:rate=25:duration=%1").arg(seconds);
    arguments << "-f"
              << "lavfi"
              << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)
              << "-ac"
              << "2";
    arguments << sample->encoding << path;
    return runFfmpeg(arguments) ? path : QString();
}

QString TestFixtures::makeVfrVideo(const QString &dir, const QString &fileName, double slowSeconds,
                                   double fastSeconds, const QString &size)
{
    const QString path = QDir(dir).filePath(fileName);
    // Two pattern segments, the first at 5 frames a second and the second at 30, share a 1/30 time
    // base so concat can join them, and -fps_mode vfr keeps the uneven frame spacing. For example,
    // 2 s slow plus 1 s fast gives 10 frames then 30, under a 3 s tone.
    const QString pattern("testsrc2=size=%1:rate=%2:duration=%3");
    const bool ok = runFfmpeg(
        {"-f",
         "lavfi",
         "-i",
         pattern.arg(size).arg(5).arg(slowSeconds),
         "-f",
         "lavfi",
         "-i",
         pattern.arg(size).arg(30).arg(fastSeconds),
         "-f",
         "lavfi",
         "-i",
         QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(slowSeconds + fastSeconds),
         "-filter_complex",
         "[0:v]settb=1/30[a];[1:v]settb=1/30[b];[a][b]concat=n=2:v=1:a=0[v]",
         "-map",
         "[v]",
         "-map",
         "2:a",
         "-c:v",
         "libx264",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         "-fps_mode",
         "vfr",
         path});
    return ok ? path : QString();
}

double TestFixtures::streamSeconds(const QString &path, const QString &stream)
{
    QProcess ffmpeg;
    // Decodes one stream to nothing. ffmpeg's progress lines carry time=, and the last of them
    // holds the stream's full length.
    ffmpeg.start(ffmpegPath(),
                 {"-hide_banner", "-nostdin", "-i", path, "-map", stream, "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    static const QRegularExpression time("time=(\\d+):(\\d+):(\\d+\\.\\d+)");
    double seconds = -1;
    for (auto it = time.globalMatch(QString::fromUtf8(ffmpeg.readAllStandardError()));
         it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // For example, "time=00:01:02.50" gives 0 * 3600 + 1 * 60 + 2.50 = 62.5. With no match the
        // result stays -1.
        seconds = match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                  match.captured(3).toDouble();
    }
    return seconds;
}

QString TestFixtures::syncProblem(const QString &path, double rangeSeconds)
{
    const double video = streamSeconds(path, "0:v:0");
    const double sound = streamSeconds(path, "0:a:0");
    // An empty result means in sync: both lengths within 0.1 s of each other, and the picture
    // within 0.1 s of the expected range. Otherwise the three numbers are returned for the failure
    // message.
    if (qAbs(video - sound) <= 0.1 && qAbs(video - rangeSeconds) <= 0.1)
        return {};
    return QString("video %1 s, sound %2 s, range %3 s").arg(video).arg(sound).arg(rangeSeconds);
}

QString TestFixtures::makeMarkedVideo(const QString &dir, const QString &fileName,
                                      double pictureDelay, double soundDelay,
                                      const QStringList &encoding, double seconds,
                                      double markSeconds)
{
    const QString path = QDir(dir).filePath(fileName);
    const auto text = [](double value) { return QString::number(value, 'f', 3); };
    // The sources count from their own start; the input offsets move them into the file.
    const QString flashAt = text(markSeconds - pictureDelay);
    // A black picture with a white frame from flashAt, lit for 0.039 s so that at 25 frames a
    // second only one 40 ms frame shows it. For example, mark 1.0 s with picture delay 0.4 s draws
    // it at 0.6 s in the source, which -itsoffset moves to 1.0 s. The duration is seconds minus
    // the delay, so the stream ends at seconds.
    const QString picture = QString("color=black:size=64x36:rate=25:duration=%1,"
                                    "drawbox=color=white:t=fill:enable='between(t,%2,%2+0.039)'")
                                .arg(text(seconds - pictureDelay), flashAt);
    const QString beepAt = text(markSeconds - soundDelay);
    // Both channels carry a 1 kHz beep of 50 ms at beepAt and silence elsewhere; the sound's
    // length is likewise shortened by its delay.
    const QString channel = QString("if(between(t,%1,%1+0.05),0.8*sin(2*PI*1000*t),0)").arg(beepAt);
    const QString sound =
        QString("aevalsrc='%1|%1':s=44100:d=%2").arg(channel, text(seconds - soundDelay));
    // Frames keep their times: a constant-rate muxer would pad a late picture's start.
    const bool ok = runFfmpeg(QStringList{"-itsoffset", text(pictureDelay), "-f", "lavfi", "-i",
                                          picture, "-itsoffset", text(soundDelay), "-f", "lavfi",
                                          "-i", sound, "-fps_mode", "vfr"} +
                              encoding + QStringList{path});
    return ok ? path : QString();
}

namespace {
// A file's picture and sound as a player meets them, on the file's own time stamps, in one run:
// the time and mean luma of each frame (after videoFilter), and the time and peak level (dB)
// of each 5 ms piece of the sound.
struct Played
{
    // frames holds (pts time, mean luma) pairs; pieces holds (pts time, peak level) pairs.
    QList<std::pair<double, int>> frames;
    QList<std::pair<double, double>> pieces;
    double start = 0; // where the earlier stream starts
};

// 220 samples at 44100 Hz make a piece of about 5 ms.
constexpr int pieceSamples = 220;

Played play(const QString &path, const QString &videoFilter)
{
    QProcess ffmpeg;
    // One ffmpeg run with two null outputs. The first maps the picture through videoFilter and
    // showinfo, which logs each frame's time and mean. The second cuts the sound into pieces of
    // pieceSamples and logs each piece's peak. -copyts keeps the file's own time stamps instead of
    // starting both at 0.
    ffmpeg.start(TestFixtures::ffmpegPath(),
                 {"-hide_banner", "-nostdin", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
                  videoFilter + ",showinfo", "-f", "null", "-", "-map", "0:a:0", "-af",
                  QString("aresample=44100,asetnsamples=n=%1,astats=metadata=1:reset=1,"
                          "ametadata=print:key=lavfi.astats.Overall.Peak_level")
                      .arg(pieceSamples),
                  "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    static const QRegularExpression frameLine(
        "Parsed_showinfo.*\\bpts_time:\\s*(-?[\\d.]+).*\\bmean:\\[(\\d+)");
    static const QRegularExpression pieceLine("Parsed_ametadata.*\\bpts_time:\\s*(-?[\\d.]+)");
    static const QRegularExpression peakLine("Peak_level=(\\S+)");
    Played played;
    double pieceTime = -1;
    const QStringList lines = QString::fromUtf8(ffmpeg.readAllStandardError()).split('\n');
    for (const QString &line : lines) {
        // A showinfo line gives a frame. An ametadata line gives a piece's time, and the peak line
        // after it completes that piece; resetting pieceTime to -1 keeps a stray peak line from
        // being paired twice.
        if (const auto match = frameLine.match(line); match.hasMatch()) {
            played.frames.append({match.captured(1).toDouble(), match.captured(2).toInt()});
        } else if (const auto match = pieceLine.match(line); match.hasMatch()) {
            pieceTime = match.captured(1).toDouble();
        } else if (const auto match = peakLine.match(line); match.hasMatch() && pieceTime > -1) {
            bool number = false;
            // A level that does not parse as a number is stored as -1000 dB, so it never counts as
            // loud.
            const double peak = match.captured(1).toDouble(&number);
            played.pieces.append({pieceTime, number ? peak : -1000.0});
            pieceTime = -1;
        }
    }
    // start is the earlier of the first frame and the first piece. It stays 0 when either list is
    // empty.
    if (!played.frames.isEmpty() && !played.pieces.isEmpty())
        played.start = std::min(played.frames.first().first, played.pieces.first().first);
    return played;
}

// A beep: a piece louder than this.
constexpr double beepLevel = -20;
} // namespace

TestFixtures::Marks TestFixtures::findMarks(const QString &path)
{
    const Played played = play(path, "null");
    Marks marks;
    const auto &frames = played.frames;
    // Fewer than 2 frames, or no sound, leaves every mark at its default.
    if (frames.size() < 2 || played.pieces.isEmpty())
        return marks;
    const double start = played.start;
    // The last frame is taken to last as long as the gap before it. For example, frames at 1.96
    // and 2.00 s with start 0 give a picture end of 2.04 s. The sound end likewise adds one piece,
    // 220 / 44100 ≈ 0.005 s, to the last piece's time.
    const double frameLength = frames.last().first - frames.at(frames.size() - 2).first;
    marks.pictureEnd = frames.last().first + frameLength - start;
    marks.soundEnd = played.pieces.last().first + pieceSamples / 44100.0 - start;
    for (const auto &[time, mean] : frames) {
        // The first frame brighter than mid-grey is the flash, and the first piece above beepLevel
        // is the beep. Either keeps its default when none is found.
        if (mean > 128) {
            marks.flash = time - start;
            break;
        }
    }
    for (const auto &[time, peak] : played.pieces) {
        if (peak > beepLevel) {
            marks.beep = time - start;
            break;
        }
    }
    return marks;
}

QString TestFixtures::makeSecondsVideo(const QString &dir, const QString &fileName,
                                       const QStringList &encoding, double seconds,
                                       const QString &rate)
{
    const QString path = QDir(dir).filePath(fileName);
    // The top-left 16x16 square has luma 16 + 50 * (whole second mod 5). Seconds 0 to 4 therefore
    // show 16, 66, 116, 166 and 216, then the cycle repeats; readSeconds reads it back.
    const QString length = QString::number(seconds, 'f', 3);
    // The square beside the counting one moves, so that every frame differs from the one
    // before: Theora writes a repeated frame as an empty packet, which a copy cannot time.
    const QString picture =
        QString("color=black:size=64x36:rate=%2:duration=%1,"
                "geq=lum='if(lt(X\\,16)*lt(Y\\,16)\\,16+50*mod(floor(T+0.001)\\,5)\\,"
                "if(between(X-mod(N\\,28)\\,32\\,35)*between(Y\\,20\\,23)\\,235\\,16))'"
                ":cb=128:cr=128")
            .arg(length, rate);
    // The sound beeps for the first 50 ms of every second on both channels, giving readSeconds one
    // beep per second.
    const QString channel = "if(lt(mod(t\\,1)\\,0.05)\\,0.8*sin(2*PI*1000*t)\\,0)";
    const QString sound = QString("aevalsrc='%1|%1':s=44100:d=%2").arg(channel, length);
    const bool ok =
        runFfmpeg(QStringList{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound} + encoding +
                  QStringList{path});
    return ok ? path : QString();
}

TestFixtures::Seconds TestFixtures::readSeconds(const QString &path)
{
    // Cropping to the counting square makes the mean luma that square's. Rounding (mean - 16) / 50
    // gives the second mod 5; a mean of 166 gives 3.
    const Played played = play(path, "crop=16:16:0:0");
    Seconds seconds;
    for (const auto &[time, mean] : played.frames)
        seconds.frames.append({time - played.start, qRound((mean - 16) / 50.0)});
    // frameLength is the gap between the first two frames. It keeps its default with one frame or
    // none.
    if (played.frames.size() > 1)
        seconds.frameLength = played.frames[1].first - played.frames[0].first;
    double loud = -1; // the last loud piece
    // A loud piece within 0.3 s of the previous loud piece belongs to the same beep. For example,
    // loud pieces from 1.000 to 1.045 s give one beep at 1.000 s, and the next, at 2.000 s, starts
    // a new one.
    for (const auto &[time, peak] : played.pieces) {
        if (peak <= beepLevel)
            continue;
        if (loud < 0 || time - loud > 0.3)
            seconds.beeps.append(time - played.start);
        loud = time;
    }
    // soundStart and soundEnd span the pieces, with the end one piece past the last piece's time.
    if (!played.pieces.isEmpty()) {
        seconds.soundStart = played.pieces.first().first - played.start;
        seconds.soundEnd = played.pieces.last().first + pieceSamples / 44100.0 - played.start;
    }
    return seconds;
}

QList<QRgb> TestFixtures::patchColours()
{
    // Four flat colours. makePatchVideo lays them side by side in this order, and shownPatches
    // reads them back in the same order.
    return {qRgb(199, 48, 49), qRgb(47, 179, 58), qRgb(39, 58, 198), qRgb(128, 128, 128)};
}

bool TestFixtures::makePatchVideo(const QString &path, const QSize &size, const QString &matrix,
                                  const QString &range, const QString &pixelFormat,
                                  const QStringList &encoding, const QString &filters)
{
    QStringList args;
    // Each patch gets a quarter of the width, rounded down; 320 wide gives 80 a patch.
    const int width = size.width() / int(patchColours().size());
    for (const QRgb colour : patchColours())
        args << "-f"
             << "lavfi"
             << "-i"
             << QString("color=c=0x%1:s=%2x%3:d=0.3:r=10")
                    .arg(colour & 0xFFFFFF, 6, 16, QChar('0'))
                    .arg(width)
                    .arg(size.height());
    // hstack joins the four patches. The picture then goes through 16-bit RGB before zscale
    // converts it with the given matrix and range, and finally into the requested pixel format;
    // filters, when given, come last. Each colour source lasts 0.3 s at 10 frames a second.
    args << "-filter_complex"
         << QString("hstack=4,format=gbrp16le,zscale=matrix=%1:range=%2,format=%3")
                    .arg(matrix, range, pixelFormat) +
                (filters.isEmpty() ? QString() : "," + filters);
    return runFfmpeg(args + encoding + QStringList{path});
}

QString TestFixtures::videoDescription(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(ffmpegPath(), {"-hide_banner", "-nostdin", "-i", path});
    ffmpeg.waitForFinished(-1);
    return QRegularExpression("Stream #[^\\n]*Video:[^\\n]*")
        .match(QString::fromUtf8(ffmpeg.readAllStandardError()))
        .captured(0);
}

// The first frame of a file as a player shows it (turned by its rotation), decoded by ffmpeg
// through filters that end in RGB.
static QImage decodeFirstFrame(const QString &path, const QString &filters)
{
    QProcess ffmpeg;
    ffmpeg.start(TestFixtures::ffmpegPath(),
                 {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-vf", filters,
                  "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"});
    ffmpeg.waitForFinished(-1);
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

QSize TestFixtures::pictureSize(const QString &line)
{
    const QRegularExpressionMatch size = QRegularExpression(", (\\d+)x(\\d+)").match(line);
    return {size.captured(1).toInt(), size.captured(2).toInt()};
}

QList<QRgb> TestFixtures::shownPatches(const QString &path)
{
    const QString line = videoDescription(path);
    const QSize size = pictureSize(line);
    // When no tag is found, the size decides: bt709 from 1280 wide or 720 high, else bt601. A tag
    // in the description overrides that. Full range is taken from "(pc" or a yuvj pixel format.
    QString matrix = size.width() >= 1280 || size.height() >= 720 ? "bt709" : "bt601";
    if (line.contains("(tv, bt709") || line.contains("(pc, bt709"))
        matrix = "bt709";
    else if (line.contains(", bt470bg") || line.contains(", smpte170m"))
        matrix = "bt601";
    else if (line.contains(", bt2020nc"))
        matrix = "bt2020";
    const bool full = line.contains("(pc") || line.contains("yuvj");
    const QImage frame =
        decodeFirstFrame(path, QString("scale=in_color_matrix=%1:in_range=%2,format=rgb24")
                                   .arg(matrix, full ? "pc" : "tv"));
    QList<QRgb> patches;
    // A file that yields no decodable first frame gives an empty list.
    if (frame.isNull())
        return patches;
    // The patches lie side by side along the picture's longer side, which a turn makes upright.
    const bool across = frame.width() >= frame.height();
    const int length = across ? frame.width() : frame.height();
    for (int i = 0; i < patchColours().size(); ++i) {
        // Samples the centre of each patch along that side, at the middle of the other side. For
        // example, a length of 256 gives 32, 96, 160 and 224.
        const int at = int((i + 0.5) * length / patchColours().size());
        patches << (across ? frame.pixel(at, frame.height() / 2)
                           : frame.pixel(frame.width() / 2, at));
    }
    return patches;
}

bool TestFixtures::turnVideo(const QString &path, int degrees)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // Finds the first "tkhd" bytes. The 4 bytes before them hold the box size, so fewer than 4
    // bytes before means no usable track header.
    const qsizetype header = data.indexOf("tkhd");
    if (header < 4)
        return false;
    // Version, flags, times, track, reserved, duration, reserved, layer, group, volume and
    // reserved come before the 3 x 3 matrix of 16.16 and 2.30 numbers.
    const bool longTimes = data.at(header + 4) == 1;
    // Offsets are counted from the type: 4 bytes for it, 4 for version and flags, then times of 16
    // or 8 bytes depending on the version. Version 0 thus puts the matrix at header + 44, and
    // version 1 at header + 56.
    const qsizetype matrix = header + 4 + 4 + (longTimes ? 16 : 8) + 8 + (longTimes ? 8 : 4) + 16;
    const qint32 one = 0x10000;
    // one is 1.0 in 16.16, and 0x40000000 is 1.0 in 2.30, so this starts as the identity matrix.
    // 90, 180 and 270 rewrite the top-left 2 x 2, and any other angle keeps the identity.
    qint32 values[9] = {one, 0, 0, 0, one, 0, 0, 0, 0x40000000};
    if (degrees == 90) {
        values[0] = values[4] = 0;
        values[1] = one;
        values[3] = -one;
    } else if (degrees == 180) {
        values[0] = values[4] = -one;
    } else if (degrees == 270) {
        values[0] = values[4] = 0;
        values[1] = -one;
        values[3] = one;
    }
    QByteArray bytes;
    // QDataStream writes big-endian by default, the byte order MP4 boxes use.
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const qint32 value : values)
        stream << value;
    if (matrix + bytes.size() > data.size())
        return false;
    data.replace(matrix, bytes.size(), bytes);
    // Writes the whole file back over itself. The size is unchanged, so no truncation is needed.
    return file.seek(0) && file.write(data) == data.size();
}

double TestFixtures::shownAspect(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(ffmpegPath(), {"-hide_banner", "-nostdin", "-i", path});
    ffmpeg.waitForFinished(-1);
    const QString text = QString::fromUtf8(ffmpeg.readAllStandardError());
    const QRegularExpressionMatch stream =
        QRegularExpression("Stream #[^\\n]*Video:([^\\n]*)((?:\\n {4}[^\\n]*)*)").match(text);
    const QSize size = pictureSize(stream.captured(1));
    // No video stream, or no size on its line, gives 0.
    if (!stream.hasMatch() || size.isEmpty())
        return 0;
    // The container's shape is printed after the stream's.
    double pixel = 1;
    for (auto it = QRegularExpression("SAR (\\d+):(\\d+)").globalMatch(stream.captured(1));
         it.hasNext();) {
        const QRegularExpressionMatch sar = it.next();
        // The last SAR on the line wins. For example, 720x576 with SAR 16:15 gives 720 * 16 / 15 /
        // 576 ≈ 1.333.
        pixel = sar.captured(1).toDouble() / sar.captured(2).toDouble();
    }
    const double aspect = size.width() * pixel / size.height();
    const QRegularExpressionMatch turn =
        QRegularExpression("rotation of -?(90|270)\\.").match(stream.captured(2));
    // A 90 or 270 degree rotation swaps width and height, so the shown aspect is the inverse.
    return turn.hasMatch() ? 1.0 / aspect : aspect;
}

int TestFixtures::largestDifference(const QList<QRgb> &a, const QList<QRgb> &b)
{
    int largest = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest =
            std::max({largest, std::abs(qRed(a[i]) - qRed(b[i])),
                      std::abs(qGreen(a[i]) - qGreen(b[i])), std::abs(qBlue(a[i]) - qBlue(b[i]))});
    }
    // Lists of different lengths count as 255, the largest channel difference possible, so any
    // tolerance below that fails.
    return a.size() == b.size() ? largest : 255;
}

QString TestFixtures::patchText(const QList<QRgb> &patches)
{
    QStringList texts;
    for (const QRgb colour : patches)
        texts << QString("(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
    return texts.join(' ');
}

QString TestFixtures::makeFlat(const QString &path, QRgb colour, double seconds)
{
    // Drops the alpha byte and pads to six hex digits for the lavfi colour source.
    const QString hex = QString::number(colour & 0xFFFFFF, 16).rightJustified(6, '0');
    QStringList args;
    // A zero or negative length makes one 32x32 picture. Anything longer makes a 64x48 video at 10
    // frames a second, with a sine sound of the same length.
    if (seconds <= 0) {
        // -update: the picture writer takes the name as it stands, "%" and all.
        args = {"-f",        "lavfi", "-i",      "color=c=0x" + hex + ":size=32x32",
                "-frames:v", "1",     "-update", "1"};
    } else {
        const QString length = QString::number(seconds);
        args = {"-f",       "lavfi",
                "-i",       "color=c=0x" + hex + ":size=64x48:rate=10:duration=" + length,
                "-f",       "lavfi",
                "-i",       "sine=duration=" + length,
                "-pix_fmt", "yuv420p"};
    }
    return runFfmpeg(args << path) ? path : QString();
}

QList<TestFixtures::PercentName> TestFixtures::percentNames()
{
    // Each entry holds a name for the test, a file name containing %, a neighbour file to create
    // first (empty for none), and seconds. As in makeFlat, 0 seconds makes a picture and more
    // makes a video.
    return {
        {"tga alone", "shot%d.tga", "", 0},
        {"tga beside shot1.tga", "shot%d.tga", "shot1.tga", 0},
        {"pcx beside scan001.pcx", "scan%03d.pcx", "scan001.pcx", 0},
        {"folder named day%d", "day%d/shot.tga", "day1/shot.tga", 0},
        // A reader image2 would lose to: ffmpeg refuses an option its reader does not use.
        {"sgi, 50%", "scan 50%.sgi", "", 0},
        {"mp4 beside clip1.mp4", "clip%d.mp4", "clip1.mp4", 1},
    };
}

QString TestFixtures::makePercentNamed(const QString &dir, const PercentName &name)
{
    const QString path = QDir(dir).filePath(name.fileName);
    const QString other = name.neighbour.isEmpty() ? QString() : QDir(dir).filePath(name.neighbour);
    // Makes the folders of both files, since a name may include a folder such as "day%d".
    for (const QString &file : {path, other}) {
        if (!file.isEmpty() && !QDir().mkpath(QFileInfo(file).path()))
            return {};
    }
    // The neighbour is blue and the named file red, so a test can tell which of the two a load
    // read.
    if (!other.isEmpty() && makeFlat(other, qRgb(30, 30, 220), name.seconds).isEmpty())
        return {};
    return makeFlat(path, percentRed(), name.seconds);
}

QImage TestFixtures::firstPicture(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(ffmpegPath(), {"-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                                "image2pipe", "-c:v", "png", "-"});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

QString TestFixtures::makeImage(const QString &dir, const QString &fileName, int width, int height)
{
    const QString path = QDir(dir).filePath(fileName);
    const bool ok =
        runFfmpeg({"-f", "lavfi", "-i",
                   QString("testsrc2=size=%1x%2:rate=1:duration=1").arg(width).arg(height),
                   "-frames:v", "1", path});
    return ok ? path : QString();
}

QStringList TestFixtures::pictureKinds()
{
    QStringList kinds{"tga rle", "tga bottom-left", "pcx", "jpeg cmyk", "png 16-bit"};
    // The five hand-made kinds come first, then every format Qt can read in this build.
    // makePicture writes those through QImageWriter when no branch before it handles them and Qt
    // can write them.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        kinds << QString::fromLatin1(format);
    return kinds;
}

QString TestFixtures::makePicture(const QString &dir, const QString &kind)
{
    const int side = 32;
    QImage picture(side, side, QImage::Format_RGB32);
    // The top half is dark red and the bottom half white, so a loader that flips the rows shows
    // the colours swapped.
    picture.fill(Qt::white);
    for (int y = 0; y < side / 2; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgb(128, 0, 0));
    const QString name = QString(kind).replace(' ', '-');
    const QString png = QDir(dir).filePath(name + "-source.png");
    if (!picture.save(png, "PNG"))
        return {};

    // The extension is the kind up to the first space. For example, "tga bottom-left" gives
    // "picture-tga-bottom-left.tga", and "png 16-bit" gives "picture-png-16-bit.png".
    QString path = QDir(dir).filePath("picture-" + name + "." + name.section('-', 0, 0));
    bool ok = false;
    if (kind == "tga rle" || kind == "pcx" || kind == "gif") {
        ok = runFfmpeg({"-i", png, "-frames:v", "1", path});
    } else if (kind == "jpeg cmyk") {
        ok = runTool("convert",
                     {png, "-profile", srgbProfilePath(), "-profile", cmykProfilePath(), path});
    } else if (kind == "png 16-bit") {
        ok = runFfmpeg({"-i", png, "-frames:v", "1", "-pix_fmt", "rgb48be", path});
    } else if (kind == "tga") {
        // The one TGA layout the loader reads: uncompressed, rows from the top.
        ok = runFfmpeg({"-i", png, "-frames:v", "1", "-rle", "0", path});
    } else if (kind == "tga bottom-left") {
        // The pixels follow in blue, green, red order, starting from the bottom row to match the
        // header's bottom-first layout.
        QByteArray data(18, '\0');
        data[2] = 2; // uncompressed true colour
        data[12] = char(side);
        data[14] = char(side);
        data[16] = 24; // bits a pixel; descriptor 0: rows from the bottom
        for (int y = side - 1; y >= 0; --y) {
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                data.append(char(qBlue(pixel)))
                    .append(char(qGreen(pixel)))
                    .append(char(qRed(pixel)));
            }
        }
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    } else if (kind == "svg" || kind == "svgz") {
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" "
                               "height=\"32\"><rect width=\"32\" height=\"16\" "
                               "fill=\"#800000\"/><rect y=\"16\" width=\"32\" height=\"16\" "
                               "fill=\"#ffffff\"/></svg>";
        QByteArray data = svg;
        if (kind == "svgz") {
            // python3 gzips the text through standard input and output. A failure or a 30 s
            // overrun gives an empty path.
            QProcess gzip;
            gzip.start("python3",
                       {"-c", "import gzip, sys; "
                              "sys.stdout.buffer.write(gzip.compress(sys.stdin.buffer.read()))"});
            gzip.write(svg);
            gzip.closeWriteChannel();
            if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
                return {};
            data = gzip.readAllStandardOutput();
        }
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    } else if (QImageWriter::supportedImageFormats().contains(kind.toLatin1())) {
        ok = QImageWriter(path, kind.toLatin1()).write(picture);
    }
    return ok ? path : QString();
}

QString TestFixtures::makeTaggedPicture(const QString &dir, const QString &fileName,
                                        const QColorSpace &space, QRgb left, QRgb right)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, x < 8 ? left : right);
    // setColorSpace only tags the picture, so the pixels keep the values given.
    picture.setColorSpace(space);
    const QString path = QDir(dir).filePath(fileName);
    return picture.save(path) ? path : QString();
}

QImage TestFixtures::shownPicture(const QString &path)
{
    QImage picture(path);
    // An untagged picture is returned as stored; a tagged one is converted to sRGB.
    if (picture.colorSpace().isValid())
        picture.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return picture;
}

bool TestFixtures::tagOrientation(const QString &path, int orientation)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray jpeg = file.readAll();
    file.close();
    // Only a file starting with the JPEG start marker gets the tag.
    if (!jpeg.startsWith("\xFF\xD8"))
        return false;
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10);
    exif += char(orientation >> 8);
    exif += char(orientation & 0xFF);
    exif += QByteArray(6, '\0'); // value padding, then no next IFD
    QByteArray segment("\xFF\xE1");
    // The segment's length counts its own two length bytes as well as the body, written
    // big-endian.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    segment += exif;
    // Inserted right after the start marker, before every other segment.
    jpeg.insert(2, segment);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(jpeg) == jpeg.size();
}

QList<QRgb> TestFixtures::photoColours()
{
    return {qRgb(200, 60, 49), qRgb(50, 150, 80)};
}

QString TestFixtures::cmykProfilePath()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

QString TestFixtures::srgbProfilePath()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc");
}

QString TestFixtures::makePhoto(const QString &dir, const QString &fileName, const QString &colour,
                                int orientation)
{
    // Quarters of 32x16 cover whole chroma blocks, so the colours stay flat in the JPEG.
    QImage picture(64, 32, QImage::Format_RGB32);
    // The top-left 32x16 quarter gets the first colour, and the rest the second.
    picture.fill(photoColours()[1]);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, photoColours()[0]);
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    const QString path = QDir(dir).filePath(fileName);
    bool ok = false;
    // CMYK goes through a PNG copy and the convert tool at quality 95. "cmyk swop" converts by
    // profiles; any other cmyk kind uses a plain colour-space change.
    if (colour.startsWith("cmyk")) {
        const QString png = path + ".source.png";
        QStringList args{png};
        if (colour == "cmyk swop")
            args += {"-profile", srgbProfilePath(), "-profile", cmykProfilePath()};
        else
            args += {"-colorspace", "CMYK"};
        args += {"-quality", "95", path};
        ok = picture.save(png, "PNG") && runTool("convert", args);
    } else {
        // Adobe RGB and Display P3 convert the sRGB pixels into those spaces and tag them. Any
        // other name drops the tag, leaving the sRGB values untagged.
        if (colour == "adobe rgb")
            picture.convertToColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        else if (colour == "display p3")
            picture.convertToColorSpace(QColorSpace(QColorSpace::DisplayP3));
        else
            picture.setColorSpace(QColorSpace());
        ok = picture.save(path, nullptr, 95);
    }
    // Orientation 1 gets no tag; any other value is inserted afterwards, and a failed insert
    // empties the path.
    if (ok && orientation != 1)
        ok = tagOrientation(path, orientation);
    return ok ? path : QString();
}

QImage TestFixtures::viewerPicture(const QString &path)
{
    const QString shown = path + ".shown.png";
    // The convert tool turns the file upright, maps it to sRGB and writes a PNG beside it, which
    // is read back. A failed run gives a null image.
    if (!runTool("convert", {path, "-auto-orient", "-intent", "Perceptual", "-profile",
                             srgbProfilePath(), "-colorspace", "sRGB", "PNG24:" + shown}))
        return {};
    return QImage(shown);
}

QString TestFixtures::makeTiff(const QString &dir, const QString &fileName, const QSize &size,
                               const QList<QRgb> &pages)
{
    // Little-endian baseline TIFF: per page an IFD of ten entries, its three BitsPerSample
    // values, then the uncompressed RGB strip.
    const quint32 pixelBytes = quint32(size.width() * size.height() * 3);
    // Each page starts with an entry count, ten 12-byte entries and the next-page offset, 126
    // bytes in all. Then come 6 bytes of BitsPerSample values and the pixels, padded to an even
    // length. For example, 2x2 pages have 12 pixel bytes and take 144 bytes each; page 0 starts at
    // 8, its values at 134 and its strip at 140, and page 1 starts at 152.
    const quint32 ifdBytes = 2 + 10 * 12 + 4;
    const quint32 pageBytes = ifdBytes + 6 + pixelBytes + (pixelBytes % 2);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II", 2);
    // The "II" mark, 42, and the first page's offset, 8, which points just past this header.
    out << quint16(42) << quint32(8);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const quint32 start = quint32(8 + page * pageBytes);
        // A single 16-bit value fills the first half of the 4-byte field, with zero after it.
        // Anything else is written as a 32-bit value, which for the three-value entry is the
        // offset of those values.
        const auto entry = [&out](quint16 tag, quint16 type, quint32 value, quint32 count = 1) {
            out << tag << type << count;
            if (type == 3 && count == 1)
                out << quint16(value) << quint16(0);
            else
                out << value;
        };
        out << quint16(10);
        entry(256, 3, quint32(size.width()));
        entry(257, 3, quint32(size.height()));
        entry(258, 3, start + ifdBytes, 3);
        entry(259, 3, 1);
        entry(262, 3, 2);
        entry(273, 4, start + ifdBytes + 6);
        entry(277, 3, 3);
        entry(278, 3, quint32(size.height()));
        entry(279, 4, pixelBytes);
        entry(284, 3, 1);
        // Chains each page to the next; the last page's 0 ends the chain.
        out << quint32(page + 1 < pages.size() ? start + pageBytes : 0);
        out << quint16(8) << quint16(8) << quint16(8);
        const QRgb colour = pages.at(page);
        for (quint32 i = 0; i < pixelBytes / 3; ++i)
            out << quint8(qRed(colour)) << quint8(qGreen(colour)) << quint8(qBlue(colour));
        // The pad byte keeps the next page's start even, matching pageBytes.
        if (pixelBytes % 2)
            out << quint8(0);
    }
    const QString path = QDir(dir).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return path;
}

QString TestFixtures::makeOnnxModel(const QString &dir, const QString &fileName,
                                    const QString &kind, int F, int T, const QStringList &extra)
{
    const QString path = QDir(dir).filePath(fileName);
    const QString script = QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/make_test_model.py";
    // Runs the model-making script with the kind, F, T and any extra arguments. The path is empty
    // when the script fails.
    const bool ok =
        runTool("/usr/bin/python3",
                QStringList{script, path, kind, QString::number(F), QString::number(T)} + extra);
    return ok ? path : QString();
}

QString TestFixtures::makeScript(const QString &dir, const QString &fileName, const QString &body)
{
    const QString path = QDir(dir).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The body runs under /bin/sh, and the owner's execute bit lets it be started directly.
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

QString TestFixtures::fakeUpscalerPath()
{
    return QCoreApplication::applicationDirPath() + "/miravo_fake_upscaler";
}

QString TestFixtures::makeFakeUpscalerModel(const QString &dir, const QString &name)
{
    // Creates an empty .param and .bin pair under the model name. Returns dir, or an empty string
    // when a file could not be opened.
    QDir().mkpath(dir);
    for (const char *suffix : {".param", ".bin"}) {
        QFile file(QDir(dir).filePath(name + suffix));
        if (!file.open(QIODevice::WriteOnly))
            return {};
    }
    return dir;
}

QString TestFixtures::describeMedia(const QString &path)
{
    QProcess ffmpeg;
    // Copies the first video stream, if there is one ("?"), to nothing, so the printed statistics
    // count its frames without decoding.
    ffmpeg.start(ffmpegPath(), {"-hide_banner", "-nostdin", "-i", path, "-map", "0:v:0?", "-c",
                                "copy", "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    return QString::fromUtf8(ffmpeg.readAllStandardError());
}

int TestFixtures::describedFrameCount(const QString &description)
{
    static const QRegularExpression frameCount("frame=\\s*(\\d+)");
    int count = -1;
    // The last "frame=" value is the final count; -1 when none is printed.
    for (auto it = frameCount.globalMatch(description); it.hasNext();)
        count = it.next().captured(1).toInt();
    return count;
}

bool TestFixtures::processAlive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the last ')' and a space, since the command name in parentheses may
    // itself contain ')'. A zombie (Z) or dead (X) process counts as gone, as does one with no
    // /proc entry.
    const char state = text.mid(text.lastIndexOf(')') + 2, 1).at(0);
    return state != 'Z' && state != 'X';
}

TestFixtures::Rerun TestFixtures::rerunAsNamespaceRoot()
{
    Rerun rerun;
    const QString unshare = QStandardPaths::findExecutable("unshare");
    const QStringList asRoot{"--user", "--map-root-user", "--mount"};
    // First checks that unshare can make this user root of a new user and mount namespace. If not,
    // ran stays false.
    if (unshare.isEmpty() || QProcess::execute(unshare, asRoot + QStringList{"true"}) != 0)
        return rerun;
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this test binary, limited to the current function and data tag, inside the namespace,
    // with its output merged for the report.
    again.start(unshare, asRoot + QStringList{QCoreApplication::applicationFilePath(),
                                              tag.isEmpty() ? function : function + ":" + tag});
    rerun.ran = true;
    // The rerun is killed after 240 s; the second wait collects it either way.
    if (!again.waitForFinished(240000))
        again.kill();
    again.waitForFinished();
    rerun.output = QString::fromUtf8(again.readAll());
    // Passing needs a clean exit and the exact PASS line for this function and tag, so a rerun
    // that ran nothing does not count.
    const QRegularExpression passLine(
        "^PASS   : \\S+::" + QRegularExpression::escape(function + "(" + tag + ")") + "$",
        QRegularExpression::MultilineOption);
    rerun.passed = again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0 &&
                   passLine.match(rerun.output).hasMatch();
    return rerun;
}

char TestFixtures::stateLetter(int state)
{
    // Maps each task state to a single letter; an unknown value gives '?'.
    switch (state) {
    case TaskState::Waiting:
        return 'W';
    case TaskState::Start:
        return 'S';
    case TaskState::Finished:
        return 'F';
    case TaskState::Cancel:
        return 'C';
    case TaskState::Error:
        return 'E';
    default:
        return '?';
    }
}

QString TestFixtures::upscalerVulkanProblem(const QString &exe, const QString &scratch)
{
    // Without a model the upscaler still sets up its Vulkan device, which takes well under a
    // second: its device line tells whether Vulkan is there at all.
    const QString picture = makeImage(scratch, "probe.png", 8, 8);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(exe, {"-i", picture, "-o", QDir(scratch).filePath("probe-out.png"), "-m",
                      QDir(scratch).filePath("no-models"), "-n", "none", "-f", "png"});
    if (!probe.waitForFinished(60000))
        return "the upscaler's probe did not finish";
    const QString output = QString::fromLocal8Bit(probe.readAll());
    // queueC= appears in the device line. Its absence, or either error text, means no usable
    // device.
    if (!output.contains("queueC=") || output.contains("vkCreateInstance failed") ||
        output.contains("invalid gpu device"))
        return "Vulkan is unavailable to the upscaler: " + output.simplified().left(300);
    return {};
}
