// Runs processTask on generated stereo audio with a generated model of realistic tensor size and
// prints the wall time, the time inside ONNX Runtime's Run, the time outside it per minute of
// audio and the peak resident memory.
//
// usage: bench_separation [--minutes M] [--stems 0|1|2] [--format wav|mp3] [--rounds R]
//                         [--memory-loader]
#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

constexpr int F = 3072, T = 256;

// The generated signal without a decoder in between.
class MemoryLoader : public AVS_LoaderFile
{
public:
    explicit MemoryLoader(double seconds)
        : m_frames(size_t(seconds * 44100))
    {
    }
    std::vector<std::vector<double>> loadFile(std::string, int64_t, int64_t) override
    {
        std::vector<std::vector<double>> channels(2, std::vector<double>(m_frames));
        for (size_t i = 0; i < m_frames; ++i) {
            const double t = double(i) / 44100.0;
            channels[0][i] =
                0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 3500 * t);
            channels[1][i] =
                0.25 * std::sin(2 * M_PI * 330 * t) + 0.1 * std::sin(2 * M_PI * 5100 * t);
        }
        return channels;
    }

private:
    size_t m_frames;
};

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
    }

    QTemporaryDir dir;
    const QString model = dir.filePath("heavy.onnx");
    if (!run("/usr/bin/python3",
             {QStringLiteral(MIRAVO_SOURCE_DIR) + "/tools/make_test_model.py", model, "heavy",
              QString::number(F), QString::number(T), QString::number(rounds)})) {
        std::fprintf(stderr, "could not make the model\n");
        return 1;
    }
    const double seconds = minutes * 60.0;
    const QString input = dir.filePath("input.wav");
    if (!memoryLoader) {
        const QString ffmpeg = QCoreApplication::applicationDirPath() + "/../Resources/ffmpeg";
        const QString source =
            QString("aevalsrc=0.3*sin(2*PI*220*t)+0.1*sin(2*PI*3500*t)|0.25*sin(2*PI*330*t)+"
                    "0.1*sin(2*PI*5100*t):s=44100:d=%1")
                .arg(seconds);
        if (!run(ffmpeg, {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source,
                          "-c:a", "pcm_s16le", input})) {
            std::fprintf(stderr, "could not make the input\n");
            return 1;
        }
    }

    AVS_QTLoaderFile qtLoader;
    MemoryLoader generated(seconds);
    AVS_MDXNet_ONNX_Strategy engine(
        nullptr, memoryLoader ? static_cast<AVS_LoaderFile *>(&generated) : &qtLoader);
    if (!engine.loadOxxnModel_Vocals(model.toStdString()) ||
        !engine.loadOxxnModel_Instrumental(model.toStdString())) {
        std::fprintf(stderr, "could not load the model: %s\n", engine.errorMessage.c_str());
        return 1;
    }

    AVS_Task task;
    task.setName("bench");
    task.setUrl(input.toStdString());
    task.mediaType = TaskMediaType::Audio;
    task.outSuffix = format.toStdString();
    task.inTimeMs = 0;
    task.outTimeMs = qint64(seconds * 1000);
    task.outDir = dir.path().toStdString();
    if (stems > 0) // 0: decoding only
        task.modelTypes.push_back(Vocals);
    if (stems > 1)
        task.modelTypes.push_back(Instrumental);
    task.set_stateWaiting();

    std::cout.setstate(std::ios::failbit); // the engine's per-chunk lines
    QElapsedTimer clock;
    clock.start();
    engine.processTask(task);
    const double wall = clock.elapsed() / 1000.0;
    std::cout.clear();

    const double outside = wall - engine.inferenceSeconds;
    std::printf("input: %.1f min stereo (%s), %d stem(s) to %s, model F=%d T=%d, %d rounds\n",
                minutes, memoryLoader ? "generated in memory" : "WAV decoded", stems,
                qPrintable(format), F, T, rounds);
    std::printf("task state: %d, files: %zu\n", task.getState(), task.getOutFiles().size());
    std::printf("wall time:                 %8.2f s\n", wall);
    std::printf("inside Run (%lld runs):    %8.2f s\n", engine.inferenceRuns,
                engine.inferenceSeconds);
    std::printf("outside Run:               %8.2f s  (%.2f s per minute of audio)\n", outside,
                outside / minutes);
    std::printf("peak resident memory:      %8.0f MB\n", peakResidentMb());
    return task.getState() == TaskState::Finished ? 0 : 2;
}
