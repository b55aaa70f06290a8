// Probes generated files the way the audio page does (AVS_Task_QTtool::if_hasVideo) and prints
// how long each probe took and what it found:
//
//   bench_probe [--runs N] [--minutes M]
//
// Media are M minutes long (4 by default) and generated with ffmpeg (MIRAVO_FFMPEG or ffmpeg on
// PATH). Runs on any platform plugin; QT_QPA_PLATFORM=offscreen needs no display.

#include "AVS_Task.h"
#include "AVS_Task_QTtool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// Generates eight test media of a chosen length with ffmpeg in a temporary folder, then times the
// audio page's probe on each of them a set number of times. makeMedia runs one ffmpeg command per
// Medium: the Medium's options hold its inputs and codecs, and main appends the output path. Any
// file that cannot be made ends the run with 1 before any timing starts. Each timed run probes
// with a fresh AVS_Task. The table shows the last run's verdict and media type beside the minimum,
// median and maximum time.
bool makeMedia(const QString &ffmpeg, const QStringList &args)
{
    QProcess child;
    // -y overwrites leftovers and -loglevel error keeps ffmpeg quiet; a run longer than 300000 ms
    // (five minutes) counts as a failure, just like a non-zero exit.
    child.start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    return child.waitForFinished(300000) && child.exitCode() == 0;
}

// label names the medium both in the table and in the error when ffmpeg cannot make it.
struct Medium
{
    const char *label;
    QString path;
    QStringList options; // inputs and codecs, the output path follows
};

// A refused file prints "refused" whatever its type; an accepted one counts as video only for
// TaskMediaType::Video, and any other value as audio.
const char *kindText(bool accepted, int mediaType)
{
    if (!accepted)
        return "refused";
    return mediaType == TaskMediaType::Video ? "video" : "audio";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int runs = 7;
    int minutes = 4;
    const QStringList args = app.arguments();
    // Flags come in pairs, and a last flag with no value is dropped. std::max keeps at least 1, so
    // "--runs 0" or "--runs abc" (toInt gives 0) still means one run.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--minutes")
            minutes = std::max(1, args[i + 1].toInt());
    }
    QString ffmpeg = qEnvironmentVariable("MIRAVO_FFMPEG");
    if (ffmpeg.isEmpty())
        ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QTemporaryDir dir;
    // With the default 4 minutes this is "240", the length of both the tone and the moving
    // picture.
    const QString seconds = QString::number(minutes * 60);
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds};
    const QStringList picture{"-f", "lavfi", "-i",
                              "testsrc2=size=320x180:rate=25:duration=" + seconds};
    // A single 300x300 frame, which the "MP3, cover" medium stores as an attached picture.
    const QStringList cover{"-f",        "lavfi", "-i", "testsrc2=size=300x300:duration=1",
                            "-frames:v", "1"};
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    // WAV and FLAC name no codec, so ffmpeg picks the default codec for the file's extension. The
    // cover MP3 maps the tone (input 0) and the picture (input 1) explicitly.
    const QList<Medium> media{
        {"MP3", dir.filePath("song.mp3"), tone + QStringList{"-c:a", "libmp3lame"}},
        {"MP3, cover", dir.filePath("cover.mp3"),
         tone + cover +
             QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                         "-disposition:v", "attached_pic"}},
        {"WAV", dir.filePath("song.wav"), tone},
        {"FLAC", dir.filePath("song.flac"), tone},
        {"M4A", dir.filePath("song.m4a"), tone + QStringList{"-c:a", "aac"}},
        {"MP4, H.264", dir.filePath("clip.mp4"),
         picture + tone + h264 + QStringList{"-c:a", "aac"}},
        {"FLV, H.264", dir.filePath("clip.flv"),
         picture + tone + h264 + QStringList{"-c:a", "aac"}},
        {"AVI, H.264", dir.filePath("clip.avi"),
         picture + tone + h264 + QStringList{"-c:a", "libmp3lame"}}};
    for (const Medium &medium : media) {
        // A missing ffmpeg shows up as a failure to make the first medium.
        if (ffmpeg.isEmpty() || !makeMedia(ffmpeg, medium.options + QStringList{medium.path})) {
            std::fprintf(stderr, "bench_probe: ffmpeg could not make %s\n", medium.label);
            return 1;
        }
    }

    std::printf("audio page's probe, min / median / max of %d runs, %d min files\n", runs, minutes);
    for (const Medium &medium : media) {
        QList<qint64> times;
        bool accepted = false;
        int mediaType = -1;
        for (int i = 0; i < runs; ++i) {
            AVS_Task task;
            QElapsedTimer clock;
            clock.start();
            // Only the probe call is timed. Each run overwrites the verdict and the type, so the
            // table shows the last run's.
            accepted = AVS_Task_QTtool::if_hasVideo(task, QUrl::fromLocalFile(medium.path));
            times << clock.elapsed();
            mediaType = task.mediaType;
        }
        std::sort(times.begin(), times.end());
        // The times are sorted, so size / 2 is the median: for 7 runs index 3, the fourth of
        // seven; for an even count, such as 4, it is the upper middle, index 2.
        std::printf("%-12s %-8s %lld / %lld / %lld ms\n", medium.label,
                    kindText(accepted, mediaType), times.first(), times.at(times.size() / 2),
                    times.last());
    }
    return 0;
}
