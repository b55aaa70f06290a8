// Upscales a short generated video through the engine, runs the upscaler alone over the same
// frames before and after it, and prints the times and the share the rest of the pipeline adds.
//
//   sr_benchmark [--seconds 2] [--size 64x36] [--fps 30] [--model realesrgan-x4plus]
//                [--models <folder>] [--upscaler <path>]

#include "FFMPEG_Strategy.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

namespace {

// Measures how much the SR engine adds around the upscaler on a short video. It generates a test
// clip with ffmpeg and cuts its frames with the engine's own cut arguments. It then times the
// upscaler alone on those frames, runs the whole task through SR_ESRGAN_ncnn_Strategy, and times
// the upscaler alone again. The task's time minus the mean of the two upscaler runs is printed as
// overhead, in seconds and as a share of the upscaler's time. runQuietly runs every child to
// completion with no time limit, merging its output so that a failure can print all of it; every
// failure ends main with 1.
bool runQuietly(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, args);
    // A child that cannot start or that crashes counts as failed even if its exit code reads 0.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), child.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // MIRAVO_SOURCE_DIR must expand to a string literal, because QStringLiteral takes only
    // literals.
    parser.addOptions({{"seconds", "Length of the video.", "s", "2"},
                       {"size", "Picture size of the video.", "WxH", "64x36"},
                       {"fps", "Frame rate of the video.", "rate", "30"},
                       {"model", "Model name.", "name", "realesrgan-x4plus"},
                       {"models", "Model folder.", "folder",
                        QStringLiteral(MIRAVO_SOURCE_DIR) + "/.deps/upscaler/models"},
                       {"upscaler", "Upscaler executable.", "path",
                        SR_ESRGAN_ncnn_Strategy::defaultUpscalerPath()}});
    parser.process(app);

    QTemporaryDir work;
    // Without a work folder the tool exits 1 without a message.
    if (!work.isValid())
        return 1;
    const QString ffmpeg = FFMPEG_Strategy::defaultFfmpegPath();
    const QString seconds = parser.value("seconds");
    const QString source = work.filePath("source.mp4");
    // The source has a 440 Hz tone as long as the picture, so the engine goes through its path for
    // video with sound.
    if (!runQuietly(ffmpeg,
                    {"-y", "-f", "lavfi", "-i",
                     QString("testsrc2=size=%1:rate=%2:duration=%3")
                         .arg(parser.value("size"), parser.value("fps"), seconds),
                     "-f", "lavfi", "-i",
                     QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", source}))
        return 1;

    SR_Task task;
    task.mediaType = TaskMediaType::Video;
    task.url = source.toStdString();
    task.name = "result";
    task.outSuffix = "mp4";
    task.outDir = work.path().toStdString();
    task.modelDir = parser.value("models");
    task.modelName = parser.value("model");
    task.inTimeMs = 0;
    // The cut range covers the whole clip: "2" gives 2000 ms and "1.5" gives 1500 ms.
    task.outTimeMs = qint64(seconds.toDouble() * 1000.0);
    task.set_stateWaiting();

    // The frames the engine will cut, for the upscaler alone.
    const QString frames = work.filePath("frames");
    QDir().mkpath(frames);
    // Only the frame rate is described, set to the rate the clip was generated with, so that the
    // cut makes the frames the engine would make.
    SR_VideoSource described;
    described.frameRate = parser.value("fps");
    if (!runQuietly(ffmpeg, SR_ESRGAN_ncnn_Strategy::cutArguments(task, frames, described)))
        return 1;
    // Only files count, and this count is shown in the report.
    const int frameCount = int(QDir(frames).entryList(QDir::Files).size());
    int run = 0;
    auto upscalerAlone = [&]() -> double {
        // Each call writes into its own folder (enlarged1, then enlarged2), so the second run
        // never meets the first one's results. The call returns seconds, or -1 when the upscaler
        // fails.
        const QString enlarged = work.filePath(QString("enlarged%1").arg(++run));
        QDir().mkpath(enlarged);
        QElapsedTimer clock;
        clock.start();
        if (!runQuietly(parser.value("upscaler"),
                        SR_ESRGAN_ncnn_Strategy::upscalerArguments(task, frames, enlarged)))
            return -1;
        return double(clock.elapsed()) / 1000.0;
    };

    // The upscaler alone before and after the whole task, so that warm caches and a changing
    // machine load weigh on both sides alike.
    const double before = upscalerAlone();
    if (before < 0)
        return 1;

    // The engine gets the same upscaler as the runs alone. The stop flag is never set, so nothing
    // cancels the task.
    SR_ESRGAN_ncnn_Strategy engine;
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    engine.exePath = parser.value("upscaler");
    QElapsedTimer clock;
    clock.start();
    engine.processTask(task);
    const double pipelineSeconds = double(clock.elapsed()) / 1000.0;
    // Any state other than Finished counts as a failure, and the task's out info says why.
    if (task.getState() != TaskState::Finished) {
        fprintf(stderr, "the task failed: %s\n", task.getOutInfo().c_str());
        return 1;
    }

    const double after = upscalerAlone();
    if (after < 0)
        return 1;
    // For example, 1.8 s before and 2.2 s after give 2.0 s.
    const double upscalerSeconds = (before + after) / 2.0;

    // For example, a 2.3 s task against 2.0 s for the upscaler alone gives 0.3 s, printed as 15.0
    // %. A task faster than the mean gives a negative value.
    const double overhead = pipelineSeconds - upscalerSeconds;
    printf("video:            %s s, %s, %s fps, with sound (%d frames)\n", qPrintable(seconds),
           qPrintable(parser.value("size")), qPrintable(parser.value("fps")), frameCount);
    printf("whole task:       %.2f s\n", pipelineSeconds);
    printf("upscaler alone:   %.2f s (mean of %.2f s before and %.2f s after)\n", upscalerSeconds,
           before, after);
    // An upscaler time of 0 prints 0.0 % instead of dividing by zero.
    printf("around upscaler:  %.2f s (%.1f %% of the upscaler's time; target <= 10 %%)\n", overhead,
           upscalerSeconds > 0 ? 100.0 * overhead / upscalerSeconds : 0.0);
    return 0;
}
