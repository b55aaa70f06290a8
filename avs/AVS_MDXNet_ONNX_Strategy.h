#pragma once

#include "AVS_PairTransforms.h"
#include "AVS_Task.h"
#include "AVS_TaskProcessingStrategy.h"
#include "AVS_WAVFileSaveStrategy.h"
#include "StemPicture.h"

#include <QObject>

#include <onnxruntime_cxx_api.h>

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FFMPEG_Strategy;
class OutputFolder;

// The MDX-Net separation engine: two ONNX models (Instrumental, Vocals) run over the spectrogram
// of a task's decoded range, chunk by chunk, and each stem is written through ffmpeg.
//
// Sessions are shared: a stem holds its own reference for the whole stem, so a load on the GUI
// thread never frees a session that an inference uses. isRunning() lets a settings page refuse
// loads during a run all the same.
class AVS_MDXNet_ONNX_Strategy : public QObject, public AVS_TaskProcessingStrategy
{
    Q_OBJECT

public:
    using Session = std::shared_ptr<Ort::Session>;

    explicit AVS_MDXNet_ONNX_Strategy(QObject *parent = nullptr, AVS_LoaderFile *loader = nullptr);
    ~AVS_MDXNet_ONNX_Strategy() override;

    void processTask(TaskBasis &task) override;
    void killChildren() override;

    // The outcome of a model load or check; reason says why it failed.
    struct ModelLoad
    {
        bool loaded = false;
        std::string reason;
    };

    // Makes a session from the file and, when it is a separation model, puts it into the slot.
    // A load that fails, or that comes while a task runs, leaves the slot's model as it was.
    ModelLoad loadModel(AVS_MDXNet_Models_Type type, const std::string &path);
    bool loadOxxnModel(Session &slot, std::string path);
    bool loadOxxnModel_Instrumental(std::string path);
    bool loadOxxnModel_Vocals(std::string path);
    bool isLoadModel(AVS_MDXNet_Models_Type type) const;
    // Opens the file as a separation model without touching any engine; never throws.
    static ModelLoad inspectModel(const std::string &path);
    bool verifyModel(std::string path);
    // The session a stem of this type would use now (a shared reference), or null.
    Session session(AVS_MDXNet_Models_Type type) const;
    // True while processTask runs.
    bool isRunning() const { return m_running.load(); }

    // {1, planes, F, T} of the model's four-dimensional input; -1 where nothing is known.
    std::vector<int64_t> getInPutGetShape(Ort::Session *session);
    // One model over all channels; input is scaled in place to its common peak. The stem has as
    // many channels and samples as the input: the channels are transformed with silence at both
    // ends (AVS_PairTransforms::padding), and the result is cut back.
    void run(AVS_Task &task, Ort::Session *session, std::vector<std::vector<double>> &input,
             std::vector<std::vector<double>> &output);
    // One chunk of dim_t frames from offset of two whole spectrograms, replaced by the output.
    void run_oxxn(Ort::Session *session, Spectrogram &first, Spectrogram &second, int offset);
    // Progress and the stop check.
    void setProgress(AVS_Task &task, float a, float b, float c, float d);

    bool savefileFmpeg(AVS_Task &task, std::vector<std::vector<double>> &channels,
                       std::string &suffix);
    bool savefile(AVS_Task &task, std::vector<std::vector<double>> &channels, std::string &suffix);

    // Model runs and the time spent in them since construction (worker thread only).
    long long inferenceRuns = 0;
    double inferenceSeconds = 0.0;

    Session instrumentalSession; // guarded by m_sessionMutex
    Session vocalsSession;       // guarded by m_sessionMutex
    double progressBase = 0.0;
    FFMPEG_Strategy *ffmpegRunner = nullptr; // the runner of the task in hand, on its thread

private:
    // Runs the model once on count = first.size() <= T frames of a pair; first[t] and second[t]
    // point at frame t's bins, which the output replaces below bin F. A count of 0 sends zeros.
    void inferFrames(Ort::Session &session, int64_t F, int64_t T,
                     const std::vector<std::complex<double> *> &first,
                     const std::vector<std::complex<double> *> &second);
    // False when the inference failed (the task is in Error then).
    bool runPair(AVS_Task &task, Ort::Session &session, int64_t F, int64_t T,
                 AVS_PairTransforms::Channel left, AVS_PairTransforms::Channel right, size_t length,
                 std::vector<double> &outLeft, std::vector<double> &outRight, float a);
    ModelLoad loadInto(Session &slot, const std::string &path);
    void failInference(AVS_Task &task, const std::string &text);
    void failTask(AVS_Task &task, const char *text);
    // The output step on the inputs read at the task's start; the result is placed through
    // output, with the source's picture by `picture` (picturePlan) where the output keeps it.
    // The plan then holds what the task's later stems take: the picture the first stem
    // encoded, or the copy when its encoding failed.
    bool writeStem(AVS_Task &task, const AVS_Task &job, OutputFolder &output,
                   std::vector<std::vector<double>> &channels, const std::string &suffix,
                   StemPicture::Plan &picture);
    // How the stems take the source's picture, found once for all of a task's stems.
    StemPicture::Plan picturePlan(const AVS_Task &job);
    // The result text of an output that failed for a reason outside ffmpeg (cause names it).
    static std::string saveFailure(const QString &cause);
    // Stems of the task for the progress share, at least 1.
    size_t stemCount(const AVS_Task &task) const;

    mutable std::mutex m_sessionMutex;
    std::atomic<bool> m_running{false};
    size_t m_stemCount = 0;                   // stems of the task in hand
    std::atomic<bool> m_abortChildren{false}; // the runner's stop flag: set by killChildren()
    std::vector<float> m_inputBuffer;
    std::vector<float> m_outputBuffer;
    AVS_WAVFileSaveStrategy m_wavSaver;
};
