// Runs one task through a worker thread as the pages do, and shuts down as the application
// does when its event loop ends:
//
//   miravo_shutdown_harness avs <input> <output folder> <model.onnx>
//   miravo_shutdown_harness sr <input> <output folder> <model folder> <model name>
//
// SIGTERM or SIGINT quits the event loop (QuitOnSignal), as does the end of the run. The
// worker's TaskWorkerThread is then shut down as a page does it, which kills the engine's
// children and removes its temporary files. The last line on standard output is "state <W|S|F|C|E>"
// of the task. ffmpeg and the upscaler are taken from MIRAVO_FFMPEG and MIRAVO_UPSCALER when set.

#include "AVS_MDXNet_ONNX_Strategy.h"
#include "AVS_QTLoaderFile.h"
#include "AVS_TaskProcessor.h"
#include "AVS_TaskProcessor_QT.h"
#include "QuitOnSignal.h"
#include "SR_Task.h"
#include "SR_TaskProcessor_QT.h"
#include "TaskWorkerThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {
char stateLetter(int state)
{
    static const char letters[] = "?WSFCE";
    return state >= 0 && state <= 5 ? letters[state] : '?';
}

int usage()
{
    std::fprintf(stderr, "usage: miravo_shutdown_harness avs <input> <output folder> <model.onnx>\n"
                         "       miravo_shutdown_harness sr <input> <output folder> <model folder> "
                         "<model name>\n");
    return 2;
}

int runSeparation(QCoreApplication &app, const QStringList &args)
{
    AVS_QTLoaderFile loader;
    AVS_MDXNet_ONNX_Strategy engine(nullptr, &loader);
    const std::string model = args[4].toStdString();
    if (!engine.loadOxxnModel_Instrumental(model) || !engine.loadOxxnModel_Vocals(model)) {
        std::fprintf(stderr, "the model does not load: %s\n", qPrintable(args[4]));
        return 1;
    }
    std::atomic<bool> stop{false};
    engine.stopFlag = &stop;
    AVS_TaskProcessor holder;
    holder.strategy = &engine;

    auto task = std::make_shared<AVS_Task>();
    const QFileInfo input(args[2]);
    task->setName(input.completeBaseName().toStdString());
    task->setUrl(input.absoluteFilePath().toStdString());
    task->mediaType = TaskMediaType::Audio;
    task->outSuffix = "wav";
    task->inTimeMs = 0;
    task->outTimeMs = 24 * 3600 * 1000;
    task->outDir = args[3].toStdString();
    task->modelTypes = {Instrumental, Vocals};
    task->set_stateWaiting();

    TaskWorkerThread thread;
    auto *worker = new AVS_TaskProcessor_QT;
    worker->holder = &holder;
    QObject::connect(worker, &AVS_TaskProcessor_QT::completedSig, &app, &QCoreApplication::quit);
    thread.start(worker);
    worker->setTasks({task});
    QMetaObject::invokeMethod(worker, &AVS_TaskProcessor_QT::run, Qt::QueuedConnection);

    QuitOnSignal quitOnSignal;
    app.exec();
    thread.shutdown();
    std::printf("state %c\n", stateLetter(task->getState()));
    return 0;
}

int runUpscaling(QCoreApplication &app, const QStringList &args)
{
    std::atomic<bool> stop{false};
    auto task = std::make_shared<SR_Task>();
    const QFileInfo input(args[2]);
    task->name = input.completeBaseName().toStdString();
    task->url = input.absoluteFilePath().toStdString();
    const bool image = !QImageReader::imageFormat(input.absoluteFilePath()).isEmpty();
    task->mediaType = image ? TaskMediaType::Image : TaskMediaType::Video;
    task->outSuffix = image ? "png" : "mp4";
    task->inTimeMs = 0;
    task->outTimeMs = 24 * 3600 * 1000;
    task->outDir = args[3].toStdString();
    task->modelDir = args[4];
    task->modelName = args[5];
    task->set_stateWaiting();

    TaskWorkerThread thread;
    auto *worker = new SR_TaskProcessor_QT(nullptr, &stop);
    QObject::connect(worker, &SR_TaskProcessor_QT::completedSig, &app, &QCoreApplication::quit);
    thread.start(worker);
    worker->setTasks({task});
    QMetaObject::invokeMethod(worker, &SR_TaskProcessor_QT::run, Qt::QueuedConnection);

    QuitOnSignal quitOnSignal;
    app.exec();
    thread.shutdown();
    std::printf("state %c\n", stateLetter(task->getState()));
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int status = 0;
    if (args.size() == 5 && args[1] == "avs")
        status = runSeparation(app, args);
    else if (args.size() == 6 && args[1] == "sr")
        status = runUpscaling(app, args);
    else
        return usage();
    std::fflush(stdout);
    return status;
}
