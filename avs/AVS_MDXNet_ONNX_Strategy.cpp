/*
 * Separates audio into stems with MDX-Net style ONNX models and writes each stem through ffmpeg.
 * Models are opened into two session slots guarded by a mutex, and loading is refused while a task
 * runs. processTask copies the task's inputs, checks the folders and decodes the range through the
 * loader. For each model type it calls run and runPair, which transform channel pairs, infer in
 * chunks of T frames through inferFrames and overlap-add them back, and then writeStem, which
 * saves a temporary WAV and has ffmpeg compose the output. Progress goes through setProgress,
 * which also turns a raised stop flag into a cancellation; m_abortChildren ends the loader's and
 * ffmpeg's work.
 */
#include "AVS_MDXNet_ONNX_Strategy.h"

#include "AVS_LoaderFile.h"
#include "AVS_OnnxRuntime.h"
#include "AVS_PairTransforms.h"
#include "FFMPEG_Strategy.h"
#include "LargeBuffers.h"
#include "OperationCanceledException.h"
#include "OutputFolder.h"
#include "StftPlan.h"
#include "TaskFiles.h"
#include "WavFileWriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

// Largest magnitude of a channel; a NaN never raises it.
double peakOf(const std::vector<double> &x)
{
    double peak = 0.0;
    for (double v : x) {
        if (std::abs(v) > peak)
            peak = std::abs(v);
    }
    return peak;
}

void divide(std::vector<double> &x, double divisor)
{
    for (double &v : x)
        v /= divisor;
}

} // namespace

AVS_MDXNet_ONNX_Strategy::AVS_MDXNet_ONNX_Strategy(QObject *parent, AVS_LoaderFile *loader)
    : QObject(parent)
{
    AVS_OnnxRuntime::env();
    if (loader)
        this->loader = loader;
}

AVS_MDXNet_ONNX_Strategy::~AVS_MDXNet_ONNX_Strategy()
{
    std::cout << "删除AVS_MDXNet_ONNX 对象" << std::endl;
}

void AVS_MDXNet_ONNX_Strategy::killChildren()
{
    // Only raises the flag, which the loader and the ffmpeg runners read; processTask lowers it
    // again at the start of each task.
    m_abortChildren.store(true);
}

AVS_MDXNet_ONNX_Strategy::ModelLoad AVS_MDXNet_ONNX_Strategy::loadInto(Session &slot,
                                                                       const std::string &path)
{
    static const char *const busy = "a separation is running";
    ModelLoad result;
    if (path.empty()) {
        result.reason = "no model file chosen";
    } else if (m_running.load()) {
        result.reason = busy;
    } else {
        // The new session is made first; the slot changes only when it is good.
        Session session;
        try {
            session = AVS_OnnxRuntime::openSession(path);
            int64_t F = 0, T = 0;
            // F and T are discarded; here the call only validates the model.
            if (!AVS_OnnxRuntime::checkSeparationModel(*session, F, T, result.reason))
                session.reset();
        } catch (const std::exception &e) { // Ort::Exception included
            result.reason = e.what();
            session.reset();
        }
        if (session) {
            std::lock_guard lock(m_sessionMutex);
            if (m_running.load()) {
                result.reason = busy;
            } else {
                slot = std::move(session);
                result.loaded = true;
            }
        }
    }
    if (!result.loaded)
        std::cout << "错误" << result.reason << std::endl;
    return result;
}

AVS_MDXNet_ONNX_Strategy::ModelLoad AVS_MDXNet_ONNX_Strategy::loadModel(AVS_MDXNet_Models_Type type,
                                                                        const std::string &path)
{
    // Every type other than Vocals goes to the instrumental slot.
    return loadInto(type == Vocals ? vocalsSession : instrumentalSession, path);
}

bool AVS_MDXNet_ONNX_Strategy::loadOxxnModel(Session &slot, std::string path)
{
    return loadInto(slot, path).loaded;
}

bool AVS_MDXNet_ONNX_Strategy::loadOxxnModel_Instrumental(std::string path)
{
    return loadInto(instrumentalSession, path).loaded;
}

bool AVS_MDXNet_ONNX_Strategy::loadOxxnModel_Vocals(std::string path)
{
    return loadInto(vocalsSession, path).loaded;
}

AVS_MDXNet_ONNX_Strategy::Session
AVS_MDXNet_ONNX_Strategy::session(AVS_MDXNet_Models_Type type) const
{
    // Hands out a copy of the slot under the mutex, so a stem holds its session even if the slot
    // is replaced later.
    std::lock_guard lock(m_sessionMutex);
    switch (type) {
    case Instrumental:
        return instrumentalSession;
    case Vocals:
        return vocalsSession;
    }
    // Reached only for a value outside the two listed types.
    return nullptr;
}

bool AVS_MDXNet_ONNX_Strategy::isLoadModel(AVS_MDXNet_Models_Type type) const
{
    return session(type) != nullptr;
}

AVS_MDXNet_ONNX_Strategy::ModelLoad AVS_MDXNet_ONNX_Strategy::inspectModel(const std::string &path)
{
    ModelLoad result;
    if (path.empty()) {
        result.reason = "no model file chosen";
        return result;
    }
    try {
        // A throwaway session: no slot is touched, so inspecting works while a task runs.
        auto session = AVS_OnnxRuntime::openSession(path);
        int64_t F = 0, T = 0;
        result.loaded = AVS_OnnxRuntime::checkSeparationModel(*session, F, T, result.reason);
    } catch (const std::exception &e) { // Ort::Exception included
        result.reason = e.what();
    }
    return result;
}

bool AVS_MDXNet_ONNX_Strategy::verifyModel(std::string path)
{
    return inspectModel(path).loaded;
}

std::vector<int64_t> AVS_MDXNet_ONNX_Strategy::getInPutGetShape(Ort::Session *session)
{
    // -1 marks an unknown size; a 4-dimensional tensor input overwrites dimensions 1 to 3 and the
    // batch stays 1. With several such inputs the last one wins.
    std::vector<int64_t> shape{1, -1, -1, -1};
    for (size_t i = 0; i < session->GetInputCount(); ++i) {
        const Ort::TypeInfo info = session->GetInputTypeInfo(i);
        if (info.GetONNXType() != ONNX_TYPE_TENSOR)
            continue;
        const std::vector<int64_t> dims = info.GetTensorTypeAndShapeInfo().GetShape();
        if (dims.size() == 4)
            std::copy(dims.begin() + 1, dims.end(), shape.begin() + 1);
    }
    return shape;
}

// b weights the setup step at 0.1, c the inferred fraction at 0.8 and d the finishing at 0.1; the
// sum is scaled by the pair's share a, divided by the stem count and added to progressBase. With
// two stems, one pair, b=1, c=0.5 and d=0: (0.1+0.4)*1/2 = 0.25 above the base.
void AVS_MDXNet_ONNX_Strategy::setProgress(AVS_Task &task, float a, float b, float c, float d)
{
    // Every progress update is also the point where a Stop is noticed.
    if (stopFlag && stopFlag->load()) {
        task.set_stateCancel();
        throw OperationCanceledException("Operation canceled.");
    }
    const double count = double(stemCount(task));
    const double share = (0.8 * double(c) + 0.1 * double(b)) + 0.1 * double(d);
    task.setProgress(share * double(a) / count + progressBase);
}

void AVS_MDXNet_ONNX_Strategy::inferFrames(Ort::Session &session, int64_t F, int64_t T,
                                           const std::vector<std::complex<double> *> &first,
                                           const std::vector<std::complex<double> *> &second)
{
    // Four planes of F bins by T frames, holding the real and imaginary parts of each channel;
    // F=2048 and T=256 give 524288 floats per plane.
    const size_t plane = size_t(F) * size_t(T);
    // Member buffers reused across chunks; resize allocates only when the size grows.
    m_inputBuffer.resize(4 * plane);
    m_outputBuffer.resize(4 * plane);
    float *in = m_inputBuffer.data();
    const size_t count = first.size();
    // Frames are rows of bins, the tensor's planes are rows of frames: a transposition, done in
    // blocks of frames so that both sides are walked in cache-line-sized runs, and split by bins
    // over threads.
    constexpr size_t block = 16;
    const int parts = 2 * AVS_PairTransforms::threadsPerChannel();
    AVS_PairTransforms::parallelFor(parts, [&](int part) {
        // The integer division spreads the remainder: 2048 bins over 6 parts give parts of 341 or
        // 342 bins.
        const size_t fBegin = size_t(F) * part / parts, fEnd = size_t(F) * (part + 1) / parts;
        for (size_t t0 = 0; t0 < count; t0 += block) {
            const size_t t1 = std::min(count, t0 + block);
            for (size_t f = fBegin; f < fEnd; ++f) {
                float *row = in + f * T;
                for (size_t t = t0; t < t1; ++t) {
                    const std::complex<double> a = first[t][f], b = second[t][f];
                    row[t] = float(a.real());
                    row[plane + t] = float(a.imag());
                    row[2 * plane + t] = float(b.real());
                    row[3 * plane + t] = float(b.imag());
                }
            }
        }
        // The last chunk may hold fewer than T frames; the rest of each row is zeroed so values
        // left from the previous chunk do not reach the model.
        if (count < size_t(T)) { // frames past the end are zeros
            for (size_t c = 0; c < 4; ++c) {
                for (size_t f = fBegin; f < fEnd; ++f)
                    std::fill(in + c * plane + f * T + count, in + c * plane + (f + 1) * T, 0.0f);
            }
        }
    });

    // The tensors wrap the member buffers without copying, so the buffers must stay unchanged
    // until Run returns; the result lands directly in m_outputBuffer.
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    const std::array<int64_t, 4> shape{1, 4, F, T};
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, m_inputBuffer.data(), 4 * plane,
                                                       shape.data(), shape.size());
    Ort::Value output = Ort::Value::CreateTensor<float>(memory, m_outputBuffer.data(), 4 * plane,
                                                        shape.data(), shape.size());
    // Fixed tensor names; a model with other names makes Run throw an Ort::Exception.
    const char *inputNames[] = {"input"};
    const char *outputNames[] = {"output"};
    const auto started = std::chrono::steady_clock::now();
    session.Run(Ort::RunOptions{nullptr}, inputNames, &input, 1, outputNames, &output, 1);
    inferenceSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++inferenceRuns;

    const float *out = m_outputBuffer.data();
    // The output goes back into the frames the input came from, so they now hold the separated
    // spectra; planes past count are not read.
    AVS_PairTransforms::parallelFor(parts, [&](int part) {
        const size_t fBegin = size_t(F) * part / parts, fEnd = size_t(F) * (part + 1) / parts;
        for (size_t t0 = 0; t0 < count; t0 += block) {
            const size_t t1 = std::min(count, t0 + block);
            for (size_t f = fBegin; f < fEnd; ++f) {
                const float *row = out + f * T;
                for (size_t t = t0; t < t1; ++t) {
                    first[t][f] = {double(row[t]), double(row[plane + t])};
                    second[t][f] = {double(row[2 * plane + t]), double(row[3 * plane + t])};
                }
            }
        }
    });
}

void AVS_MDXNet_ONNX_Strategy::run_oxxn(Ort::Session *session, Spectrogram &first,
                                        Spectrogram &second, int offset)
{
    // Infers the chunk of up to T frames that starts at offset.
    const std::vector<int64_t> shape = getInPutGetShape(session);
    const int64_t F = shape[2], T = shape[3];
    if (shape[1] != 4 || F < 1 || T < 1)
        throw std::invalid_argument("the model's input is not [batch, 4, F, T]");
    std::vector<std::complex<double> *> a, b;
    for (int64_t t = 0; t < T && offset + t < int64_t(first.size()); ++t) {
        auto &frameA = first[offset + t];
        if (offset + t >= int64_t(second.size()) || int64_t(frameA.size()) < F ||
            int64_t(second[offset + t].size()) < F)
            throw std::invalid_argument("the spectrograms do not match the model");
        a.push_back(frameA.data());
        b.push_back(second[offset + t].data());
    }
    inferFrames(*session, F, T, a, b);
}

size_t AVS_MDXNet_ONNX_Strategy::stemCount(const AVS_Task &task) const
{
    // During processTask the stems read at its start; an editor may change the record.
    return std::max<size_t>(1, m_running.load() ? m_stemCount : task.modelTypes.size());
}

void AVS_MDXNet_ONNX_Strategy::failInference(AVS_Task &task, const std::string &text)
{
    errorMessage = text;
    errorCode = 3;
    task.set_stateError();
    task.setOutInfo(text);
}

void AVS_MDXNet_ONNX_Strategy::failTask(AVS_Task &task, const char *text)
{
    task.set_stateError();
    task.setOutInfo(QObject::tr(text).toStdString());
}

void AVS_MDXNet_ONNX_Strategy::run(AVS_Task &task, Ort::Session *session,
                                   std::vector<std::vector<double>> &input,
                                   std::vector<std::vector<double>> &output)
{
    // Channels already in output (an earlier stem's) lend their storage to this one.
    std::vector<std::vector<double>> storage;
    // output starts empty for the pushes below, while storage keeps the old vectors and their
    // capacity for left and right.
    storage.swap(output);

    // One scale for all channels keeps the stereo balance.
    double peak = 0.0;
    for (const auto &channel : input)
        peak = std::max(peak, peakOf(channel));
    // A silent input keeps its values; only a peak above zero is divided out.
    if (peak > 0.0) {
        for (auto &channel : input)
            divide(channel, peak);
    }

    const std::vector<int64_t> shape = getInPutGetShape(session);
    const int64_t F = shape[2], T = shape[3];
    if (shape[1] != 4 || !AVS_OnnxRuntime::usableSizes(F, T)) {
        // Returns with output empty and the task in error.
        failInference(task, std::string("the model's input is not [batch, 4, F, T] with ") +
                                AVS_OnnxRuntime::sizeRule);
        return;
    }

    const size_t inputCount = input.size();
    // Three channels make two pairs, the fourth channel being a null view of silence.
    const size_t n = inputCount + inputCount % 2; // an odd channel is paired with silence
    std::cout << "轨道数:" << n << std::endl;
    // Only no input channels gives n below 2; output then stays empty.
    if (n < 2)
        return;
    const size_t length = input[0].size();
    for (const auto &channel : input) {
        if (channel.size() != length)
            throw std::invalid_argument("the channels differ in length");
    }

    std::vector<AVS_PairTransforms::Channel> views;
    for (const auto &channel : input)
        views.push_back({channel.data(), channel.size()});
    if (views.size() < n)
        views.push_back({nullptr, 0});

    storage.resize(n);

    const size_t pairs = n / 2;
    const double base = progressBase;
    const double stems = double(stemCount(task));
    for (size_t p = 0; p < pairs; ++p) {
        // Each pair takes 1/pairs of the stem's share: with 2 pairs and 2 stems, the second pair
        // starts at base + 0.25.
        progressBase = base + double(p) / (double(pairs) * stems);
        std::vector<double> left = std::move(storage[2 * p]), right = std::move(storage[2 * p + 1]);
        const bool done = [&] {
            try {
                return runPair(task, *session, F, T, views[2 * p], views[2 * p + 1], length, left,
                               right, float(1.0 / double(pairs)));
            } catch (...) {
                // The base is restored before rethrowing, so no pair's offset is left in it.
                progressBase = base;
                throw;
            }
        }();
        // A failed inference ends the stem; pairs already done stay in output.
        if (!done)
            break;
        output.push_back(std::move(left));
        output.push_back(std::move(right));
    }
    progressBase = base;
    // Drops the silent partner's result: three inputs give four outputs, cut back to three.
    while (output.size() > inputCount)
        output.pop_back();
}

bool AVS_MDXNet_ONNX_Strategy::runPair(AVS_Task &task, Ort::Session &session, int64_t F, int64_t T,
                                       AVS_PairTransforms::Channel left,
                                       AVS_PairTransforms::Channel right, size_t length,
                                       std::vector<double> &outLeft, std::vector<double> &outRight,
                                       float a)
{
    // The model's F bins set the transform: F=2048 gives nFft 4096, hop 682 and 2049 bins, of
    // which inferFrames reads and writes only the first F.
    const int nFft = int(2 * F);
    const int hop = nFft / 6;
    const int bins = nFft / 2 + 1;
    // The pair is transformed with silence before and after it, and the result cut back.
    AVS_PairTransforms transforms(nFft, hop, int(T), length);
    const int frames = transforms.frames();
    // Sized to the padded length that overlapAdd writes into.
    LargeBuffers::zeroed(outLeft, transforms.paddedLength());
    LargeBuffers::zeroed(outRight, transforms.paddedLength());
    // b=1 marks the setup step done, 0.1 of the pair's share.
    setProgress(task, a, 1, 0, 0);
    std::cout << "stft尺寸 shape: (" << frames << ", " << bins << ")" << std::endl;
    std::cout << "stft02尺寸 shape: (" << frames << ", " << bins << ")" << std::endl;

    float c = 0.0f;
    // One chunk more than the whole ones: 1000 frames with T=256 give chunks of 256, 256, 256 and
    // 232. When frames is a multiple of T, the last chunk has count 0, and inferFrames still runs
    // on an all-zero tensor.
    const int chunks = frames / int(T) + 1;
    for (int k = 0; k < chunks; ++k) {
        const int offset = k * int(T);
        const int count = std::min<int>(int(T), frames - offset);
        if (count > 0)
            transforms.forward(left, right, offset, count);
        std::vector<std::complex<double> *> first, second;
        for (int t = 0; t < count; ++t) {
            first.push_back(transforms.frame(0, t));
            second.push_back(transforms.frame(1, t));
        }
        try {
            inferFrames(session, F, T, first, second);
        } catch (const Ort::Exception &e) {
            failInference(task, e.what());
            return false;
        }
        if (count > 0)
            transforms.overlapAdd(offset, count, outLeft.data(), outRight.data());
        // c is the start of the chunk just done, so it stays below 1; offset 768 of 1000 gives
        // 0.768.
        c = float(double(offset) / double(frames));
        setProgress(task, a, 1, c, 0);
        std::cout << k << "推理开始位置:" << offset << "进度" << task.getProgress() << std::endl;
    }
    setProgress(task, a, 1, c, 0);
    std::cout << "元素:" << frames << " " << frames << std::endl;

    transforms.finish(outLeft, outRight);

    // Level check on the pair's common peak: nothing may reach the writer's clamp.
    size_t outside = 0;
    for (double v : outLeft) {
        if (v > 1.0 || v < -1.0)
            ++outside;
    }
    // Any sample beyond ±1 in either channel raises the peak above 1; both channels are divided by
    // the same peak, so their balance stays. length > 0 guards the ratio's division.
    const double peak = std::max(peakOf(outLeft), peakOf(outRight));
    if ((length > 0 && double(outside) / double(length) > 0.4) || peak > 1.0) {
        divide(outLeft, peak);
        divide(outRight, peak);
    }
    // d=1 completes the pair's share.
    setProgress(task, a, 1, c, 1);
    return true;
}

void AVS_MDXNet_ONNX_Strategy::processTask(TaskBasis &taskBasis)
{
    // Only audio-separation records can be processed; any other record is thrown back.
    auto *avsTask = dynamic_cast<AVS_Task *>(&taskBasis);
    if (!avsTask)
        throw std::invalid_argument("not an audio-separation task");
    AVS_Task &task = *avsTask;

    // On every exit, by return or by exception, the guard clears ffmpegRunner (which points at a
    // local below) and marks the engine idle so models can be loaded again.
    struct Running
    {
        AVS_MDXNet_ONNX_Strategy *engine;
        ~Running()
        {
            engine->ffmpegRunner = nullptr;
            engine->m_running.store(false);
        }
    } running{this};
    // Set first, so loadInto refuses models for the whole task; an abort left from an earlier
    // killChildren is cleared.
    m_running.store(true);
    m_abortChildren.store(false);

    task.set_stateStart();
    task.setProgress(0.01);
    progressBase = 0.0;
    // The inputs are read once: an editor may change the record while the task runs.
    AVS_Task job;
    {
        const auto lock = task.lockInputs();
        job = task;
    }
    // Fixes the stem count that stemCount and setProgress use for this task.
    m_stemCount = job.modelTypes.size();
    // Equal times are rejected as well.
    if (job.inTimeMs >= job.outTimeMs) {
        failTask(task, QT_TRANSLATE_NOOP("QObject", "错误!开始时间必须早于结束时间"));
        return;
    }
    // Folder and input problems end the task before any decoding.
    OutputFolder output;
    QString problem = TaskFiles::checkInput(job.getUrl());
    // Checked in order (input, output folder, temporary folder); the first problem found is
    // reported.
    if (problem.isEmpty() && !output.open(job.outDir))
        problem = output.error();
    if (problem.isEmpty())
        problem = TaskFiles::checkTemporaryFolder();
    if (!problem.isEmpty()) {
        task.set_stateError();
        task.setOutInfo(problem.toStdString());
        return;
    }
    if (!loader)
        throw std::logic_error("the engine has no audio loader");
    // A Stop ends a long decode too; the loader then throws, and the task is cancelled.
    struct Hook
    {
        // Clears the loader's flag pointers on every exit from processTask.
        AVS_LoaderFile *loader;
        ~Hook() { loader->stopFlag = loader->abortFlag = nullptr; }
    } hook{loader};
    loader->stopFlag = stopFlag;
    loader->abortFlag = &m_abortChildren;
    std::vector<std::vector<double>> channels;
    try {
        channels = loader->loadFile(job.getUrl(), job.inTimeMs, job.outTimeMs);
    } catch (const std::exception &) {
        // Any loader failure while Stop is raised counts as a cancellation; any other failure goes
        // on to the caller.
        if (stopFlag && stopFlag->load()) {
            task.set_stateCancel();
            throw OperationCanceledException("Operation canceled.");
        }
        throw;
    }
    if (channels.empty() || channels[0].empty()) {
        failTask(task, QT_TRANSLATE_NOOP("QObject", "错误!所选范围内没有声音"));
        return;
    }
    // savefile writes through this saver.
    saver = &m_wavSaver;

    // The runner belongs to this (the worker) thread for the whole task.
    FFMPEG_Strategy runner;
    runner.stopFlag = &m_abortChildren;
    runner.taskStopFlag = stopFlag; // Stop ends a running output step too
    ffmpegRunner = &runner;

    // Planned once; the first stem's encoded picture then serves the rest.
    StemPicture::Plan picture = picturePlan(job);
    const double step = job.modelTypes.empty() ? 0.0 : 1.0 / double(job.modelTypes.size());
    std::vector<std::vector<double>> stem; // its storage serves every stem of the task
    for (AVS_MDXNet_Models_Type type : job.modelTypes) {
        // An error or a cancel in an earlier stem ends the loop.
        if (task.getState() != TaskState::Start)
            break;
        const Session model = session(type); // held for the whole stem
        if (!model) {
            failTask(task, QT_TRANSLATE_NOOP("QObject", "错误!分离模型没有加载"));
            break;
        }
        // stem gets the storage of the previous stem's channels through run's swap.
        run(task, model.get(), channels, stem);
        writeStem(task, job, output, stem, type == Vocals ? "_Vocals" : "_Instrumental", picture);
        // Each stem moves the base by its equal share: with two stems, 0.5.
        progressBase += step;
    }
    task.set_stateFinished();
}

// Writes a stem given by the caller: the inputs are copied and the picture planned anew, and with
// no task running, writeStem makes its own runner.
bool AVS_MDXNet_ONNX_Strategy::savefileFmpeg(AVS_Task &task,
                                             std::vector<std::vector<double>> &channels,
                                             std::string &suffix)
{
    if (task.getState() != TaskState::Start)
        return false;
    AVS_Task job;
    {
        const auto lock = task.lockInputs();
        job = task;
    }
    OutputFolder output;
    if (!output.open(job.outDir)) {
        task.set_stateError();
        task.setOutInfo(output.error().toStdString());
        return false;
    }
    StemPicture::Plan picture = picturePlan(job);
    return writeStem(task, job, output, channels, suffix, picture);
}

StemPicture::Plan AVS_MDXNet_ONNX_Strategy::picturePlan(const AVS_Task &job)
{
    const StemPicture::Plan plan = StemPicture::plan(
        job, [this] { return m_abortChildren.load() || (stopFlag && stopFlag->load()); });
    qDebug() << "画面" << int(plan.way) << plan.from << plan.origin << plan.keyframe;
    return plan;
}

bool AVS_MDXNet_ONNX_Strategy::writeStem(AVS_Task &task, const AVS_Task &job, OutputFolder &output,
                                         std::vector<std::vector<double>> &channels,
                                         const std::string &suffix, StemPicture::Plan &picture)
{
    if (task.getState() != TaskState::Start)
        return false;
    // ffmpeg writes into the work folder; the result then takes a free name in the output
    // folder, so nothing there is ever replaced.
    const QString target = output.workPath(job.outSuffix);

    QTemporaryFile temp;
    temp.setFileTemplate(temp.fileTemplate() + ".wav");
    if (!temp.open()) {
        task.set_stateError();
        task.setOutInfo(TaskFiles::checkTemporaryFolder().toStdString());
        return false;
    }
    // Closed but kept: temp removes the file when it is destroyed at the end of writeStem, after
    // ffmpeg has read it.
    temp.close();

    WavFileWriter writer;
    writer.sampleRate = 44100;
    // The writer takes the channels for the write and gives them back: no copy of the stem.
    const bool lent = !channels.empty();
    // With no channels nothing is lent, and the writer's samples stay empty.
    if (lent)
        writer.samples.swap(channels);
    qDebug() << "Temporary file path:" << temp.fileName();
    const bool saved = writer.saveWave(temp.fileName().toUtf8().toStdString());
    if (lent)
        writer.samples.swap(channels);
    if (!saved) {
        failTask(task, QT_TRANSLATE_NOOP("QObject", "错误!音频保存失败"));
        return false;
    }

    // Outside processTask no runner is shared, so this call makes its own with the same flags.
    std::unique_ptr<FFMPEG_Strategy> ownRunner;
    FFMPEG_Strategy *runner = ffmpegRunner;
    if (!runner) {
        ownRunner = std::make_unique<FFMPEG_Strategy>();
        ownRunner->stopFlag = &m_abortChildren;
        ownRunner->taskStopFlag = stopFlag;
        runner = ownRunner.get();
    }
    // The first stem encodes the range's picture for all of them; a picture the encoder
    // refuses, or that cannot be written with the stem, is copied instead, and a copy the
    // container refuses is encoded.
    bool written = false;
    // Each failure moves the picture to another way through fallBack. The loop ends on success, on
    // a cancel, on a full disk, or when fallBack has no way left.
    for (;;) {
        if (StemPicture::needsEncoding(picture)) {
            // Beside the stems: an encoded picture can be large.
            const QString encoded = output.workPath(StemPicture::encodedExtension);
            runner->runProcess(StemPicture::encodingArguments(job, picture, encoded), 2);
            // A run that reports success but leaves an empty file counts as a failure.
            if (runner->success && QFileInfo(encoded).size() > 0) {
                picture.encoded = encoded;
            } else {
                QFile::remove(encoded);
                if (runner->canceled || runner->noSpace || !StemPicture::fallBack(picture))
                    break;
                qDebug() << "画面编码失败";
                continue;
            }
        }
        runner->runProcess(StemPicture::arguments(job, picture, temp.fileName(), target), 2);
        written = runner->success;
        if (written || runner->canceled || runner->noSpace || !StemPicture::fallBack(picture))
            break;
        qDebug() << "画面重试" << int(picture.way);
        // The partial output is removed before the retry writes it again.
        QFile::remove(target);
    }
    if (written) {
        // place returns the free name the file took in the output folder, or an empty text when
        // placing failed.
        const std::string finalPath = output.place(target, job.getName(), suffix, job.outSuffix);
        if (!finalPath.empty()) {
            task.addOutFile(finalPath);
            return true;
        }
        QFile::remove(target);
        const QString cause = output.problem();
        task.set_stateError();
        task.setOutInfo(cause.isEmpty() ? output.error().toStdString() : saveFailure(cause));
        return false;
    }
    // Only the work folder's file is removed: it is ffmpeg's unfinished output for us.
    QFile::remove(target);
    // The cancel is reported only after the unfinished file has been removed.
    if (runner->canceled) {
        task.set_stateCancel();
        throw OperationCanceledException("Operation canceled.");
    }
    // A full disk or a folder that went away is not a failed composition: say which.
    const QString cause = output.problem(runner->noSpace ? ENOSPC : 0);
    if (!cause.isEmpty()) {
        task.set_stateError();
        task.setOutInfo(saveFailure(cause));
        return false;
    }
    failTask(task, QT_TRANSLATE_NOOP("QObject", "错误!视频文件合成失败"));
    return false;
}

std::string AVS_MDXNet_ONNX_Strategy::saveFailure(const QString &cause)
{
    // The translated message with the folder's cause appended after a comma.
    return (QObject::tr("错误!输出文件保存失败") + ", " + cause).toStdString();
}

bool AVS_MDXNet_ONNX_Strategy::savefile(AVS_Task &task, std::vector<std::vector<double>> &channels,
                                        std::string &suffix)
{
    if (task.getState() != TaskState::Start)
        return false;
    AVS_Task job;
    {
        const auto lock = task.lockInputs();
        job = task;
    }
    // Written in the work folder, then placed under a free name: nothing is replaced.
    OutputFolder output;
    // Every failure, including a null saver or a failed place, falls through to the report below.
    if (output.open(job.outDir)) {
        const QString written = output.workPath("wav");
        AVS_SaveParams params{true, written.toStdString(), &channels, 44100};
        if (saver && saver->save(params)) {
            const std::string path = output.place(written, job.getName(), suffix, "wav");
            if (!path.empty()) {
                task.addOutFile(path);
                return true;
            }
        }
    }
    // A cause from the folder takes precedence over its error text, and that over the fixed text.
    const QString cause = output.problem();
    task.set_stateError();
    if (!cause.isEmpty())
        task.setOutInfo(saveFailure(cause));
    else
        task.setOutInfo(output.error().isEmpty() ? "File save failed"
                                                 : output.error().toStdString());
    return false;
}
