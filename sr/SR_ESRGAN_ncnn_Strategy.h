#pragma once

#include "OutputFolder.h"
#include "SR_TaskProcessingStrategy.h"
#include "SR_VideoSource.h"

#include <QByteArray>
#include <QColorSpace>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class FFMPEG_Strategy;
class QImage;
class QProcess;
class QTemporaryDir;
class SR_Task;

// Enlarges one image or video with the realesrgan-ncnn-vulkan executable. An image is copied
// as PNG into a temporary folder; a video's range is cut into JPEG frames by ffmpeg. The
// upscaler runs over that folder into a second temporary folder, and the result is moved or
// re-encoded (image) or put back together with the source's sound (video) in the task's
// output folder. A picture the image loader does not read is decoded by ffmpeg; a picture's
// colour space, which the upscaler drops, is put back on the result (or, where the format holds
// none, its values are converted to sRGB). Child processes are waited for in short slices so a
// stop is seen promptly.
class SR_ESRGAN_ncnn_Strategy : public QObject, public SR_TaskProcessingStrategy
{
    Q_OBJECT

public:
    explicit SR_ESRGAN_ncnn_Strategy(QObject *parent = nullptr);
    ~SR_ESRGAN_ncnn_Strategy() override;

    void processTask(TaskBasis &task) override;

    // Runs the upscaler on a small patterned picture; true when it wrote a result that is not
    // one plain colour. Waits for up to verifyTimeoutMs, on the GUI thread with the window
    // painting (ChildWait::painting). A model whose files are not in the folder is never
    // usable. On false, why (when given) receives the reason, translated; when the wait was
    // interrupted (the application quit, or a close of a ChildWait::WindowScope's window),
    // *interrupted (when given) is set instead.
    bool verifyModel(const QString &modelDir, const QString &modelName, QString *why = nullptr,
                     bool *interrupted = nullptr);

    // MIRAVO_UPSCALER when set, else <application folder>/../Resources/realesrgan-ncnn-vulkan.
    static QString defaultUpscalerPath();

    // Command lines: the upscaler over inPath into outPath, the cut of the range into JPEG
    // frames at the source's constant frameRate, and the reassembly of the enlarged frames at
    // that same rate with the source's sound. Both read the source on its file's own time
    // line: the first frame stands for the range's start, and the sound keeps its place
    // against it. The frames hold the picture as players show it (its own colour matrix and
    // range, one frame per frame of an interlaced source); the reassembly gives it back the
    // source's colour description and pixel shape, as far as the container keeps them.
    static QStringList upscalerArguments(const SR_Task &task, const QString &inPath,
                                         const QString &outPath);
    static QStringList cutArguments(const SR_Task &task, const QString &inPath,
                                    const SR_VideoSource &source);
    // frames: how many frames framesPath holds (-1: not known).
    static QStringList reassemblyArguments(const SR_Task &task, const QString &framesPath,
                                           const SR_VideoSource &source, const QString &finalPath,
                                           int frames = -1);
    // The reassembly's picture options: pixel shape, colour conversion, format and tags.
    static QStringList pictureArguments(const SR_Task &task, const SR_VideoSource &source);
    // True when every pixel lies within a small distance of every other, channel by channel.
    static bool isPlain(const QImage &picture, int tolerance = 2);
    // The scale of a model in SR_Models_scale_map, 4 for an unknown model.
    static int modelScale(const QString &modelName);
    // The input's file name up to its last dot; the whole name when it has none.
    static QString fileStem(const QString &fileName);

    // Reads one piece of the upscaler's standard error: the first "NN.NN%" in it moves the
    // upscaling share (a zero starts the next file).
    void feedUpscalerOutput(const QByteArray &chunk);
    // The weighted progress of the current task (cut 10 %, upscaling 80 %, reassembly 10 %).
    void setProgress();

    QProcess *process;
    QString exePath;
    FFMPEG_Strategy *ffmpeg;
    int fileCount = 0;
    int fileIndex = 0;
    TaskBasis *task = nullptr;
    float loadProgress = 0;
    float srProgress = 0;
    float outProgress = 0;
    int verifyTimeoutMs = 30000; // the model test's limit

signals:
    void progress(float value);
    void finished();

public slots:
    void onReadyReadStandardError();
    void cancel();

private:
    // Each returns false when the task cannot go on; it has recorded why in the task.
    bool file_loadProcess(SR_Task &task);
    bool runUpscaler(SR_Task &task);
    bool file_outProcess(SR_Task &task);

    bool stopRequested() const;
    void throwIfStopped();
    [[noreturn]] void abortTask();
    void fail(const QString &text);
    // Records why the task cannot succeed; the first cause recorded is the one told.
    void noteCause(const QString &cause);
    // Error with the final headline, followed by the cause when one was recorded.
    void failWithCause();
    // True for errorNumber 0; else records why the result could not be written (a full disk,
    // a moved or locked output folder, or the system's reason) and returns false.
    bool wroteResult(int errorNumber);

    // The reasons, translated, or empty when there is nothing to tell.
    QString upscalerProblem() const;
    static QString modelProblem(const QString &modelDir, const QString &modelName);
    QString startProblem(const QProcess &child) const;
    static QString exitProblem(const QProcess &child, const QByteArray &errors);
    static QString blankText();
    void probeSource(const SR_Task &task);
    bool resultIsBlank() const;
    void removePartialResult();
    void dropFolders();

    // The task's work folder in its output folder: m_finalPath lies in it until the result
    // is placed under a free name.
    OutputFolder m_output;
    std::unique_ptr<QTemporaryDir> inDir;
    std::unique_ptr<QTemporaryDir> outDir;
    QString m_finalPath;         // the final file while this task may have written part of it
    SR_VideoSource m_source;     // the video's description; its rate is the frames' rate
    bool m_sourceVaried = false; // the prepared picture is not one plain colour
    QColorSpace m_colorSpace;    // the source picture's, invalid when it names none
    QString m_cause;             // why the task fails: the first reason recorded
    QByteArray m_upscalerErrors; // the end of the upscaler's standard error
};
