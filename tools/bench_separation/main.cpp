// Runs processTask on generated stereo audio with a generated model of realistic tensor size and
// prints the wall time, the time inside ONNX Runtime's Run, the time outside it per minute of
// audio and the peak resident memory.
//
// usage: bench_separation [--minutes M] [--stems 0|1|2] [--format wav|mp3] [--rounds R]
//                         [--memory-loader] [--input wav|mp3] [--range S] [--at start|end]
//                         [--runs N]
//
// --input is the generated file's format, --range the length in seconds of the range taken
// (the whole file by default), --at where it lies, --runs how often the task runs (the median
// wall time is printed too).
#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

// Frequency and time sizes of the generated model, passed to make_test_model.py and printed in the
// summary.
constexpr int F = 3072, T = 256;

// The generated signal without a decoder in between.
class MemoryLoader : public AVS_LoaderFile
{
public:
    // Ignores the path and synthesizes the range at 44100 Hz. Milliseconds times 441 / 10 gives
    // the frame, e.g. 1500 ms is frame 66150. A range that ends before it starts yields zero
    // frames.
    std::vector<std::vector<double>> loadFile(std::string, int64_t startMs, int64_t endMs) override
    {
        const int64_t first = startMs * 441 / 10;
        const size_t frames = size_t(std::max<int64_t>(endMs * 441 / 10 - first, 0));
        std::vector<std::vector<double>> channels(2, std::vector<double>(frames));
        for (size_t i = 0; i < frames; ++i) {
            // Time is taken from the absolute frame, so a range from the end continues the same
            // waves as the ffmpeg source below.
            const double t = double(first + int64_t(i)) / 44100.0;
            channels[0][i] =
                0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 3500 * t);
            channels[1][i] =
                0.25 * std::sin(2 * M_PI * 330 * t) + 0.1 * std::sin(2 * M_PI * 5100 * t);
        }
        return channels;
    }
};

// Runs a helper with no timeout and forwards its stderr. Success needs a normal exit with code 0.
bool run(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process-wide peak, so with several runs this reports the peak over all of
    // them.
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double minutes = 10;
    int stems = 2;
    int rounds = 8;
    QString format = "wav";
    bool memoryLoader = false;
    QString inputFormat = "wav";
    double rangeSeconds = -1;
    bool atEnd = false;
    int runs = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == "--minutes")
            minutes = next.toDouble(), ++i;
        else if (args[i] == "--stems")
            stems = next.toInt(), ++i;
        else if (args[i] == "--format")
            format = next, ++i;
        else if (args[i] == "--rounds")
            rounds = next.toInt(), ++i;
        else if (args[i] == "--memory-loader")
            memoryLoader = true;
        else if (args[i] == "--input")
            inputFormat = next, ++i;
        else if (args[i] == "--range")
            rangeSeconds = next.toDouble(), ++i;
        else if (args[i] == "--at")
            atEnd = next == "end", ++i;
        else if (args[i] == "--runs")
            runs = std::max(1, next.toInt()), ++i;
    }

    QTemporaryDir dir;
    const QString model = dir.filePath("heavy.onnx");
    // Builds the model with a Python script from the source tree, passing F, T and rounds.
    if (!run("/usr/bin/python3",
             {QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/make_test_model.py", model, "heavy",
              QString::number(F), QString::number(T), QString::number(rounds)})) {
        std::fprintf(stderr, "could not make the model\n");
        return 1;
    }
    const double seconds = minutes * 60.0;
    const QString input = dir.filePath("input." + inputFormat);
    if (!memoryLoader) {
        // ffmpeg is looked up in a Resources directory one level above the executable's directory.
        const QString ffmpeg = QCoreApplication::applicationDirPath() + "/../Resources/ffmpeg";
        // Generates the same two-tone stereo signal as MemoryLoader for the full length, encoded
        // as MP3 or as 16-bit PCM WAV.
        const QString source =
            QString("aevalsrc=0.3*sin(2*PI*220*t)+0.1*sin(2*PI*3500*t)|0.25*sin(2*PI*330*t)+"
                    "0.1*sin(2*PI*5100*t):s=44100:d=%1")
                .arg(seconds);
        if (!run(ffmpeg, {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source,
                          "-c:a", inputFormat == "mp3" ? "libmp3lame" : "pcm_s16le", input})) {
            std::fprintf(stderr, "could not make the input\n");
            return 1;
        }
    }

    // Both loaders live for the whole run. The engine gets the in-memory one only with
    // --memory-loader, and then no input file exists.
    AVS_QTLoaderFile qtLoader;
    MemoryLoader generated;
    AVS_MDXNet_ONNX_Strategy engine(
        nullptr, memoryLoader ? static_cast<AVS_LoaderFile *>(&generated) : &qtLoader);
    // The same model file is loaded as both the vocal and the instrumental model.
    if (!engine.loadOxxnModel_Vocals(model.toStdString()) ||
        !engine.loadOxxnModel_Instrumental(model.toStdString())) {
        std::fprintf(stderr, "could not load the model: %s\n", engine.errorMessage.c_str());
        return 1;
    }

    // --range is capped at the audio length, and 0 or unset means the whole file. E.g. 10 minutes
    // with --range 30 --at end gives from = 570 s and a 30 s range.
    const double range = rangeSeconds > 0 ? std::min(rangeSeconds, seconds) : seconds;
    const double from = atEnd ? seconds - range : 0.0;
    std::vector<double> walls;
    double wall = 0, inside = 0;
    long long insideRuns = 0;
    int state = 0;
    std::size_t files = 0;
    // Each run builds a fresh task. walls keeps every wall time, but the other totals below come
    // from the last run only.
    for (int r = 0; r < runs; ++r) {
        AVS_Task task;
        task.setName("bench");
        task.setUrl(input.toStdString());
        task.mediaType = TaskMediaType::Audio;
        task.outSuffix = format.toStdString();
        task.inTimeMs = qint64(from * 1000);
        task.outTimeMs = qint64((from + range) * 1000);
        task.outDir = dir.path().toStdString();
        if (stems > 0) // 0: decoding only
            task.modelTypes.push_back(Vocals);
        if (stems > 1)
            task.modelTypes.push_back(Instrumental);
        task.set_stateWaiting();

        // Resetting the engine's counters makes inside and insideRuns belong to this run alone.
        engine.inferenceSeconds = 0;
        engine.inferenceRuns = 0;
        // The failbit silences std::cout during processTask, and clear() restores it before the
        // summary.
        std::cout.setstate(std::ios::failbit); // the engine's per-chunk lines
        QElapsedTimer clock;
        clock.start();
        engine.processTask(task);
        wall = clock.elapsed() / 1000.0;
        std::cout.clear();
        walls.push_back(wall);
        inside = engine.inferenceSeconds;
        insideRuns = engine.inferenceRuns;
        state = task.getState();
        files = task.getOutFiles().size();
    }

    // The time outside Run is normalised by the minutes in the range, not those in the whole file.
    const double outside = wall - inside;
    const double rangeMinutes = range / 60.0;
    std::printf(
        "input: %.1f min stereo (%s), %d stem(s) to %s, model F=%d T=%d, %d rounds\n", minutes,
        memoryLoader ? "generated in memory" : qPrintable(inputFormat.toUpper() + " decoded"),
        stems, qPrintable(format), F, T, rounds);
    std::printf("range: %.1f s from %.1f s\n", range, from);
    std::printf("task state: %d, files: %zu\n", state, files);
    if (runs > 1) {
        std::printf("wall times:               ");
        for (double w : walls)
            std::printf(" %.2f", w);
        std::sort(walls.begin(), walls.end());
        // Middle element of the sorted times: with 4 runs this is index 2, the upper of the two
        // middle values.
        std::printf(" s, median %.2f s\n", walls[walls.size() / 2]);
    }
    std::printf("wall time:                 %8.2f s\n", wall);
    std::printf("inside Run (%lld runs):    %8.2f s\n", insideRuns, inside);
    std::printf("outside Run:               %8.2f s  (%.2f s per minute of audio)\n", outside,
                outside / rangeMinutes);
    std::printf("peak resident memory:      %8.0f MB\n", peakResidentMb());
    // Exits 0 only if the last run finished and 2 otherwise, apart from the setup failures above,
    // which exit 1.
    return state == TaskState::Finished ? 0 : 2;
}
