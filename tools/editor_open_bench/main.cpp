// Opens the editor of each page on a playable MP4, an MPEG-TS and an MPEG-PS recording (which
// the player cannot play) and prints the longest pause of the event loop while each editor
// opens and settles, against an idle loop:
//
//   bench_editor_open [--opens N] [--settle MS]
//
// Media are generated with ffmpeg (MIRAVO_FFMPEG or ffmpeg on PATH). Runs on any platform
// plugin; QT_QPA_PLATFORM=offscreen needs no display.

#include "AVS_Task.h"
#include "MediaRangeControl.h"
#include "SR_Task.h"
#include "SR_editQtWidgets.h"
#include "VideoQtWidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Beats every 5 ms and keeps the longest time between two beats.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(5);
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Runs the event loop for ms.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool makeMedia(const QString &ffmpeg, const QStringList &args)
{
    QProcess child;
    child.start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    return child.waitForFinished(60000) && child.exitCode() == 0;
}

struct Medium
{
    const char *label;
    QString path;
};

// A task over the whole of a generated video of 6 s.
template<typename Task> Task videoTask(const QString &path, const char *suffix)
{
    Task task;
    task.setName("clip");
    task.setUrl(path.toStdString());
    task.mediaType = TaskMediaType::Video;
    task.durationMs = 6000;
    task.outTimeMs = 6000;
    task.outSuffix = suffix;
    return task;
}

// The longest pause while one editor opens on task (the open itself counts) and settles for
// settleMs; the editor is closed and deleted before the next one. *played counts the opens whose
// player reached the first position, where the editor shows the range and rewinds.
template<typename Editor, typename Task> qint64 openOnce(Task &task, int settleMs, int *played)
{
    qint64 longest = 0;
    std::unique_ptr<Editor> editor;
    {
        Heartbeat heartbeat;
        spin(50);
        editor = std::make_unique<Editor>();
        editor->set_mytask(&task);
        editor->show();
        spin(settleMs);
        longest = heartbeat.longestMs();
    }
    if (editor->rangeControl() && editor->rangeControl()->marksShown())
        ++*played;
    editor->close();
    editor.reset();
    spin(100);
    return longest;
}

QString summary(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return QString("%1 / %2 / %3 ms")
        .arg(values.first())
        .arg(values.at(values.size() / 2))
        .arg(values.last());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int opens = 7;
    int settleMs = 2500;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--opens")
            opens = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--settle")
            settleMs = std::max(100, args[i + 1].toInt());
    }
    QString ffmpeg = qEnvironmentVariable("MIRAVO_FFMPEG");
    if (ffmpeg.isEmpty())
        ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QTemporaryDir dir;
    const QList<Medium> media{{"MP4 (plays)", dir.filePath("clip.mp4")},
                              {"MPEG-TS", dir.filePath("rec.ts")},
                              {"MPEG-PS", dir.filePath("rec.mpg")}};
    const QStringList source{"-f",       "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=6",
                             "-f",       "lavfi", "-i", "sine=duration=6",
                             "-shortest"};
    if (ffmpeg.isEmpty() ||
        !makeMedia(ffmpeg, source + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                                                "aac", media[0].path}) ||
        !makeMedia(ffmpeg,
                   source + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", media[1].path}) ||
        !makeMedia(ffmpeg,
                   source + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", media[2].path})) {
        std::fprintf(stderr, "bench_editor_open: ffmpeg could not make the media\n");
        return 1;
    }

    QList<qint64> idle;
    for (int i = 0; i < opens; ++i) {
        Heartbeat heartbeat;
        spin(settleMs);
        idle << heartbeat.longestMs();
    }
    std::printf("longest pause of the event loop, min / median / max of %d opens, %d ms each\n",
                opens, settleMs);
    std::printf("%-16s %-8s %s\n", "idle", "", qPrintable(summary(idle)));

    for (const Medium &medium : media) {
        QList<qint64> avs, sr;
        int avsPlayed = 0;
        int srPlayed = 0;
        for (int i = 0; i < opens; ++i) {
            AVS_Task audioTask = videoTask<AVS_Task>(medium.path, "wav");
            audioTask.modelTypes = {Instrumental, Vocals};
            avs << openOnce<VideoQtWidgets>(audioTask, settleMs, &avsPlayed);
            SR_Task upscaleTask = videoTask<SR_Task>(medium.path, "mp4");
            upscaleTask.mediaSize = QSize(320, 180);
            sr << openOnce<SR_editQtWidgets>(upscaleTask, settleMs, &srPlayed);
        }
        std::printf("%-16s %-8s %-22s played %d of %d\n", medium.label, "audio",
                    qPrintable(summary(avs)), avsPlayed, opens);
        std::printf("%-16s %-8s %-22s played %d of %d\n", medium.label, "upscale",
                    qPrintable(summary(sr)), srPlayed, opens);
    }
    return 0;
}
