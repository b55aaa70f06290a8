#include "SR_ESRGAN_ncnn_Strategy.h"

#include "ChildProcess.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"
#include "Globals.h"
#include "MediaDescription.h"
#include "OperationCanceledException.h"
#include "PictureReader.h"
#include "SR_Task.h"
#include "SR_VideoOutput.h"
#include "TaskFiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
constexpr int waitSliceMs = 100;
constexpr int killWaitMs = 30000;
// A picture counts as varied when some channel spans at least this many levels: only then is
// a plain result a sign of a broken model rather than of a dark or flat source.
constexpr int variedSpan = 32;
// Cut and reassembly share this rate when ffmpeg prints none, or an absurd one.
constexpr double fallbackFrameRate = 25.0;
// The picture the upscaler reads, whatever the input is called: it skips names without a
// suffix it knows (TIFF and GIF among them) and names with nothing before the dot.
const QString pictureCopyName = QStringLiteral("picture.png");

QString seconds(int64_t ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// Decimal seconds to the microsecond, without trailing zeros.
QString secondsText(double value)
{
    QString text = QString::number(double(std::llround(value * 1e6)) / 1e6, 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Where the range's start lies on the time line ffmpeg gives the source. After a seek to a start
// above 0 it is 0. From the file's start there is no seek (ffmpeg's seek to 0 in an FLV file
// finds no frames, or none of its sound), and the source gets the file-start offset instead
// (FFMPEG_Strategy::fileStartOffset): a whole number of frames near a second, so that the
// frames' own time line takes it exactly.
double startShift(const SR_Task &task, const QString &frameRate)
{
    if (task.inTimeMs > 0)
        return 0;
    const double rate = SR_VideoOutput::frameRateValue(frameRate);
    if (rate <= 0)
        return 1;
    return double(std::max<qint64>(1, std::llround(rate))) / rate;
}

// The source's range: a seek to the start, or from the file's start the offset above. The end
// stays in file time on that time line.
QStringList sourceRange(const SR_Task &task, double shift)
{
    if (shift <= 0)
        return {"-ss", seconds(task.inTimeMs), "-to", seconds(task.outTimeMs)};
    return FFMPEG_Strategy::fileStartOffset(secondsText(shift)) +
           QStringList{"-to", secondsText(double(task.outTimeMs) / 1000.0 + shift)};
}

// Whether a picture written in this format comes back with its colour space.
bool keepsColorSpace(const QByteArray &format, const QColorSpace &space)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.fill(Qt::gray);
    probe.setColorSpace(space);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(probe))
        return false;
    buffer.close();
    return QImage::fromData(encoded, format.constData()).colorSpace() == space;
}

bool deepPicture(const SR_VideoSource &source)
{
    return SR_VideoOutput::deepPicture(source.deep(), source.transfer);
}

int fileCountIn(const QString &path)
{
    return int(QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

// The last line of a child's standard error that is not a progress report: what it said
// before it gave up. Empty when there is none.
QString lastMessage(const QByteArray &errors)
{
    static const QRegularExpression report(QStringLiteral("^\\d+\\.\\d+%$"));
    const QStringList lines = QString::fromLocal8Bit(errors).split(QRegularExpression("[\r\n]"));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = line->trimmed();
        if (!text.isEmpty() && !report.match(text).hasMatch())
            return text;
    }
    return {};
}
} // namespace

QString SR_ESRGAN_ncnn_Strategy::upscalerProblem() const
{
    if (!QFileInfo(exePath).isFile())
        return tr("找不到放大程序: %1").arg(exePath);
    return {};
}

QString SR_ESRGAN_ncnn_Strategy::modelProblem(const QString &modelDir, const QString &modelName)
{
    if (modelName.isEmpty())
        return tr("没有选择模型");
    QStringList missing;
    for (const char *suffix : {".param", ".bin"}) {
        const QString path = QDir(modelDir).filePath(modelName + suffix);
        if (!QFileInfo::exists(path))
            missing << path;
    }
    return missing.isEmpty() ? QString() : tr("模型文件缺失: %1").arg(missing.join(", "));
}

QString SR_ESRGAN_ncnn_Strategy::startProblem(const QProcess &child) const
{
    return tr("放大程序无法启动: %1").arg(exePath) + " (" + child.errorString() + ")";
}

QString SR_ESRGAN_ncnn_Strategy::exitProblem(const QProcess &child, const QByteArray &errors)
{
    QString text;
    if (child.exitStatus() != QProcess::NormalExit)
        text = tr("放大程序异常结束");
    else if (child.exitCode() != 0)
        text = tr("放大程序出错退出,代码 %1").arg(child.exitCode());
    else
        return {};
    const QString said = lastMessage(errors);
    return said.isEmpty() ? text : text + " (" + said + ")";
}

SR_ESRGAN_ncnn_Strategy::SR_ESRGAN_ncnn_Strategy(QObject *parent)
    : QObject(parent)
    , process(new QProcess(this))
    , exePath(defaultUpscalerPath())
    , ffmpeg(new FFMPEG_Strategy(this))
{
    qDebug() << "加载SR模块";
    ChildProcess::dieWithParent(*process);
    connect(process, &QProcess::readyReadStandardError, this,
            &SR_ESRGAN_ncnn_Strategy::onReadyReadStandardError);
    // The upscaler's standard output is not used; drop it so the pipe cannot fill up.
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this] { process->readAllStandardOutput(); });
    connect(process, &QProcess::finished, this, [this](int, QProcess::ExitStatus) {
        qDebug() << "SR进程完成";
        emit finished();
    });
    connect(ffmpeg, &FFMPEG_Strategy::progress, this, [this](float ratio, int mode) {
        if (mode == 1)
            loadProgress = ratio;
        else if (mode == 2)
            outProgress = ratio;
        else
            return;
        setProgress();
    });
}

SR_ESRGAN_ncnn_Strategy::~SR_ESRGAN_ncnn_Strategy()
{
    cancel();
    if (inDir) {
        inDir.reset();
        qDebug() << "释放SR_ESRGAN_ncnn_Strategy";
    }
    outDir.reset();
}

QString SR_ESRGAN_ncnn_Strategy::defaultUpscalerPath()
{
    const QString overridden = qEnvironmentVariable("MIRAVO_UPSCALER");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + "/../Resources/realesrgan-ncnn-vulkan";
}

int SR_ESRGAN_ncnn_Strategy::modelScale(const QString &modelName)
{
    const auto entry = SR_Models_scale_map.find(modelName.toStdString());
    if (entry == SR_Models_scale_map.end() || entry->second.empty())
        return 4;
    return entry->second.front();
}

QString SR_ESRGAN_ncnn_Strategy::fileStem(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QStringList SR_ESRGAN_ncnn_Strategy::upscalerArguments(const SR_Task &task, const QString &inPath,
                                                       const QString &outPath)
{
    return {"-i", inPath,
            "-o", outPath,
            "-m", task.modelDir,
            "-n", task.modelName,
            "-s", QString::number(modelScale(task.modelName)),
            "-f", task.mediaType == TaskMediaType::Image ? "png" : "jpg"};
}

QStringList SR_ESRGAN_ncnn_Strategy::cutArguments(const SR_Task &task, const QString &inPath,
                                                  const SR_VideoSource &source)
{
    // A constant rate (frames duplicated or dropped as needed) that the reassembly repeats:
    // a variable-rate source keeps the length of its range and so its sync with the sound.
    // The frames carry no time, so the rate starts at the range's start: a picture that starts
    // later begins with copies of its first frame.
    const QString &frameRate = source.frameRate;
    const double shift = startShift(task, frameRate);
    QStringList args = sourceRange(task, shift);
    // ffmpeg turns the picture by its display matrix while decoding; a rotate tag alone is
    // turned by the filters below, and by them only.
    if (source.rotationFromTag)
        args << "-noautorotate";
    args += FFMPEG_Strategy::inputArguments(QString::fromStdString(task.url));
    // The picture that was described, not a cover picture ffmpeg might prefer.
    if (source.streamIndex >= 0)
        args << "-map" << QString("0:%1").arg(source.streamIndex);
    args += QStringList{"-qscale:v", "1", "-qmin", "1", "-qmax", "1"};
    QStringList filters;
    // The upscaler would enlarge the combs of woven fields: one frame per frame, each field
    // order as its frame says.
    if (source.interlaced)
        filters << "bwdif=mode=send_frame:parity=auto:deint=interlaced";
    if (source.rotationFromTag) {
        if (source.rotation == 90)
            filters << "transpose=clock";
        else if (source.rotation == 180)
            filters << "hflip,vflip";
        else if (source.rotation == 270)
            filters << "transpose=cclock";
    }
    filters << QString("fps=%1:start_time=%2").arg(frameRate, secondsText(shift));
    // To RGB by the source's own matrix and range; the JPEG encoder then stores it as JPEG
    // files are read (BT.601, full range). Straight from YUV, ffmpeg would keep the values
    // and so read a BT.709 picture as BT.601.
    filters << QString("scale=in_color_matrix=%1:in_range=%2")
                   .arg(source.decodingMatrix(), source.fullRange() ? "pc" : "tv")
            << "format=rgb24";
    args += QStringList{"-vf", filters.join(','), "-fps_mode", "passthrough"};
    // As many frames as the range holds at that rate, to the nearest: without a count ffmpeg
    // pads the end with copies of the last frame.
    const double rate = SR_VideoOutput::frameRateValue(frameRate);
    if (task.outTimeMs > task.inTimeMs && rate > 0) {
        const double range = double(task.outTimeMs - task.inTimeMs) / 1000.0;
        args << "-frames:v" << QString::number(std::max<qint64>(1, std::llround(range * rate)));
    }
    args << inPath + "/frame%08d.jpg";
    return args;
}

bool SR_ESRGAN_ncnn_Strategy::isPlain(const QImage &picture, int tolerance)
{
    if (picture.isNull())
        return false;
    const bool direct = picture.format() == QImage::Format_RGB32 ||
                        picture.format() == QImage::Format_ARGB32 ||
                        picture.format() == QImage::Format_ARGB32_Premultiplied;
    // Upscaled pictures decode as 32-bit already; only small ones are converted.
    const QImage image = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = image.hasAlphaChannel();
    const QRgb first = image.pixel(0, 0);
    int low[4] = {qRed(first), qGreen(first), qBlue(first), alpha ? qAlpha(first) : 255};
    int high[4] = {low[0], low[1], low[2], low[3]};
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int channels[4] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                                     alpha ? qAlpha(line[x]) : 255};
            for (int c = 0; c < 4; ++c) {
                low[c] = std::min(low[c], channels[c]);
                high[c] = std::max(high[c], channels[c]);
                if (high[c] - low[c] > tolerance)
                    return false;
            }
        }
    }
    return true;
}

QStringList SR_ESRGAN_ncnn_Strategy::reassemblyArguments(const SR_Task &task,
                                                         const QString &framesPath,
                                                         const SR_VideoSource &source,
                                                         const QString &finalPath, int frames)
{
    // The frames play at the rate they were cut at, so the video keeps the range's length and
    // its sound. The audio map is optional: a source without sound gives a silent video.
    const QString &frameRate = source.frameRate;
    const double shift = startShift(task, frameRate);
    QStringList args;
    // From the file's start, the frames take the source's offset and the output removes it.
    if (shift > 0)
        args << FFMPEG_Strategy::fileStartOffset(secondsText(shift));
    args << "-framerate" << frameRate << "-i" << framesPath + "/frame%08d.jpg";
    args << sourceRange(task, shift)
         << FFMPEG_Strategy::inputArguments(QString::fromStdString(task.url));
    const QString suffix = QString::fromStdString(task.outSuffix);
    args += QStringList{"-map", "0:v:0", "-map", "1:a:0?"};
    args += QStringList{"-c:a",
                        SR_VideoOutput::audioCodecFor(suffix, source.audioCodec, source.audioRate)};
    // A copied sound would otherwise start at the packet the seek found, before the range.
    args += QStringList{"-copypriorss", "0"};
    args += SR_VideoOutput::videoArguments(suffix, deepPicture(source));
    // libx265 dates the first packets of a video shorter than its B-frame delay (two frames)
    // from a value it never set, and the muxer refuses the result now and then.
    if (frames >= 0 && frames < 3)
        args << "-bf"
             << "0";
    args += pictureArguments(task, source);
    if (shift > 0)
        args << "-ss" << secondsText(shift);
    // The output's own length: without a seek, the input's end counts a decoded sound from its
    // first sample, so a sound that starts late would run past the range.
    if (task.outTimeMs > task.inTimeMs)
        args << "-t" << seconds(task.outTimeMs - task.inTimeMs);
    args << finalPath;
    return args;
}

QStringList SR_ESRGAN_ncnn_Strategy::pictureArguments(const SR_Task &task,
                                                      const SR_VideoSource &source)
{
    const QString suffix = QString::fromStdString(task.outSuffix);
    // The frames are turned as the picture is shown; so is the shape of their pixels.
    const int num = source.shownAspectNum();
    const int den = source.shownAspectDen();
    const bool keepShape = SR_VideoOutput::keepsPixelAspect(suffix, source.shownSize(), num, den);
    QStringList filters;
    // Where the file cannot say that pixels are not square, they are made square.
    if (!keepShape) {
        filters << (num > den ? QString("scale=round(iw*%1/%2):ih").arg(num).arg(den)
                              : QString("scale=iw:round(ih*%1/%2)").arg(den).arg(num));
    }
    // 4:2:0 needs even sizes, and an x3 model can give odd ones.
    filters << "pad=ceil(iw/2)*2:ceil(ih/2)*2";
    filters << QString("setsar=%1/%2").arg(keepShape ? num : 1).arg(keepShape ? den : 1);

    // The source's matrix where the file says which it is; elsewhere the one players take for
    // an untagged picture of the written size.
    const bool tagged = SR_VideoOutput::keepsColour(suffix);
    const QString matrix = tagged ? source.decodingMatrix()
                                  : SR_VideoSource::untaggedMatrix(SR_VideoOutput::writtenSize(
                                        suffix, source, modelScale(task.modelName)));
    QString zimgMatrix = "709";
    QString tag = "bt709";
    if (matrix == "bt601") {
        zimgMatrix = "470bg";
        tag = source.matrix == "bt470bg" ? source.matrix : QStringLiteral("smpte170m");
    } else if (matrix == "bt2020") {
        zimgMatrix = "2020_ncl";
        tag = "bt2020nc";
    }
    // The enlarged frames are JPEG files: BT.601, full range. scale's output matrix does not
    // apply from RGB, so zscale converts.
    const QString pixelFormat = SR_VideoOutput::pixelFormat(suffix, deepPicture(source));
    filters << "zscale=matrixin=470bg:rangein=full:matrix=" + zimgMatrix + ":range=limited"
            << "format=" + pixelFormat;
    QStringList args{"-vf", filters.join(','), "-pix_fmt", pixelFormat};
    if (tagged) {
        args << "-colorspace" << MediaDescription::matrixOption(tag) << "-color_range"
             << "tv";
        // Primaries and transfer pass unchanged: no values are converted for them. ffmpeg
        // prints some names otherwise than its options take them.
        if (!source.primaries.isEmpty())
            args << "-color_primaries" << MediaDescription::primariesOption(source.primaries);
        if (!source.transfer.isEmpty())
            args << "-color_trc" << MediaDescription::transferOption(source.transfer);
    }
    return args;
}

void SR_ESRGAN_ncnn_Strategy::processTask(TaskBasis &base)
{
    auto *srTask = dynamic_cast<SR_Task *>(&base);
    if (!srTask)
        throw std::invalid_argument("not an upscaling task");
    SR_Task &current = *srTask;

    task = &current;
    loadProgress = srProgress = outProgress = 0;
    fileCount = fileIndex = 0;
    m_finalPath.clear();
    m_source = {};
    m_sourceVaried = false;
    m_cause.clear();
    m_upscalerErrors.clear();
    ffmpeg->stopFlag = stopFlag;
    current.set_stateStart();
    current.setProgress(0.01);
    current.setOutFiles({});

    // The temporary folders go with the task, however it ends.
    struct FolderGuard
    {
        SR_ESRGAN_ncnn_Strategy *engine;
        ~FolderGuard() { engine->dropFolders(); }
    } guard{this};

    // The inputs are read once: an editor may change the record while the task runs.
    SR_Task job;
    {
        const auto lock = current.lockInputs();
        job = current;
    }
    // Folder and input problems end the task before any work.
    QString problem = TaskFiles::checkInput(job.url);
    if (problem.isEmpty() && !m_output.open(job.outDir))
        problem = m_output.error();
    if (problem.isEmpty())
        problem = TaskFiles::checkTemporaryFolder();
    if (!problem.isEmpty()) {
        fail(problem);
        qDebug() << "失败" << problem;
        task = nullptr;
        return;
    }

    const bool prepared = file_loadProcess(job);
    if (!inDir) {
        // Nothing to work on: the task is already in Error.
        qDebug() << "失败" << QString::fromStdString(current.getOutInfo());
        task = nullptr;
        return;
    }

    const bool produced = prepared && runUpscaler(job) && file_outProcess(job);
    if (produced && QFileInfo(m_finalPath).size() > 0) {
        // The result takes a free name only now, so nothing in the output folder is replaced.
        const std::string placed = m_output.place(m_finalPath, job.name, "", job.outSuffix);
        if (!placed.empty()) {
            current.setOutFiles({placed});
        } else {
            removePartialResult();
            const QString cause = m_output.problem();
            if (cause.isEmpty()) {
                fail(m_output.error());
            } else {
                noteCause(cause);
                failWithCause();
            }
        }
    } else {
        if (produced) {
            // Written, yet nothing there: the folder may have moved away with it.
            const QString cause = m_output.problem();
            noteCause(cause.isEmpty() ? tr("放大结果是空文件") : cause);
        }
        removePartialResult();
        failWithCause();
    }
    m_finalPath.clear();

    current.set_stateFinished();
    if (current.getState() == TaskState::Finished)
        qDebug() << "完成";
    else
        qDebug() << "失败" << QString::fromStdString(current.getOutInfo());
    dropFolders();
    task = nullptr;
}

bool SR_ESRGAN_ncnn_Strategy::file_loadProcess(SR_Task &current)
{
    fileCount = 0;
    fileIndex = 0;
    m_colorSpace = QColorSpace();
    const QString input = QString::fromStdString(current.url);
    if (!QFileInfo::exists(input)) {
        qDebug() << "File not found: " << input;
        fail(tr("输入文件不存在"));
        return false;
    }
    if (current.mediaType != TaskMediaType::Image && current.mediaType != TaskMediaType::Video) {
        qDebug() << "Unsupported media type.";
        fail(tr("不支持的媒体类型"));
        return false;
    }
    if (current.mediaType == TaskMediaType::Video && current.inTimeMs >= current.outTimeMs) {
        fail(tr("错误!开始时间必须早于结束时间"));
        return false;
    }

    inDir = std::make_unique<QTemporaryDir>();
    if (!inDir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    qDebug() << "临时文件夹" << inDir->path();

    bool ok = true;
    if (current.mediaType == TaskMediaType::Image) {
        const QString copy = inDir->filePath(pictureCopyName);
        // The upscaler ignores EXIF orientation: it is applied here. An animated GIF or a
        // multi-page TIFF gives its first picture.
        QImage picture = PictureReader::read(input, true);
        bool copied = false;
        if (picture.isNull()) {
            // A picture the image loader does not read (an RLE or bottom-left TGA, PCX, ...):
            // ffmpeg writes the copy. Mode 0: a picture's progress is the upscaling alone.
            throwIfStopped();
            ffmpeg->runProcess(FFMPEG_Strategy::inputArguments(input) +
                                   QStringList{"-frames:v", "1", "-update", "1", copy},
                               0);
            throwIfStopped();
            copied = ffmpeg->success;
            if (copied)
                picture = PictureReader::read(copy, false);
        }
        m_colorSpace = picture.colorSpace();
        if (picture.isNull() || (!copied && !picture.save(copy, "PNG"))) {
            fail(tr("不支持图片格式"));
            noteCause(picture.isNull() ? tr("不支持图片格式")
                                       : tr("无法写入临时文件夹: %1").arg(QDir::tempPath()));
            ok = false;
        }
        m_sourceVaried = !picture.isNull() && !isPlain(picture, variedSpan);
        fileCount = 1;
    } else {
        probeSource(current);
        const QString suffix = QString::fromStdString(current.outSuffix);
        m_source.frameRate = SR_VideoOutput::frameRateFor(suffix, m_source.frameRate);
        throwIfStopped();
        ffmpeg->runProcess(cutArguments(current, inDir->path(), m_source), 1);
        throwIfStopped();
        fileCount = fileCountIn(inDir->path());
        // No frames would make an empty video; stop here rather than upscale nothing.
        if (!ffmpeg->success || fileCount == 0) {
            fail(tr("错误!视频文件加载失败"));
            noteCause(ffmpeg->noSpace ? tr("临时文件夹所在的磁盘已满: %1").arg(QDir::tempPath())
                                      : tr("无法从视频中切出画面"));
            ok = false;
        } else {
            // A picture the container or its encoder cannot take is told now, not after the
            // upscaling.
            const QString first = QDir(inDir->path()).entryList(QDir::Files, QDir::Name).value(0);
            const QSize frame = QImageReader(inDir->filePath(first)).size();
            const bool deep = deepPicture(m_source);
            const EncoderTrial encoder =
                SR_VideoOutput::encoderTrial(ffmpeg->ffmpegPath, suffix, deep);
            // Where Start has asked the same question, its answer stands.
            const QString problem = SR_VideoOutput::sourceProblem(
                suffix, m_source, modelScale(current.modelName), deep,
                [&](const QSize &picture) {
                    return encoder.ask(
                        picture, [this] { return stopRequested(); }, current.encoderAnswers.get());
                },
                frame);
            if (!problem.isEmpty()) {
                noteCause(problem);
                ok = false;
            }
        }
    }

    outDir = std::make_unique<QTemporaryDir>();
    if (!outDir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    qDebug() << "临时输出文件夹" << outDir->path();
    return ok;
}

bool SR_ESRGAN_ncnn_Strategy::runUpscaler(SR_Task &current)
{
    // The upscaler writes a meaningless picture when the model's files are missing.
    QString problem = upscalerProblem();
    if (problem.isEmpty())
        problem = modelProblem(current.modelDir, current.modelName);
    if (!problem.isEmpty()) {
        qDebug() << "无法放大" << problem;
        noteCause(problem);
        return false;
    }

    throwIfStopped();
    process->start(exePath, upscalerArguments(current, inDir->path(), outDir->path()),
                   QIODevice::ReadWrite);
    if (!process->waitForStarted(-1)) {
        qDebug() << "SR进程无法启动" << exePath << process->errorString();
        noteCause(startProblem(*process));
        return false;
    }
    process->closeWriteChannel();
    while (process->state() != QProcess::NotRunning) {
        process->waitForFinished(waitSliceMs);
        throwIfStopped();
    }
    feedUpscalerOutput(process->readAllStandardError());
    throwIfStopped();

    // A frame short would give a shorter video: the whole step has failed then.
    const int written = fileCountIn(outDir->path());
    problem = exitProblem(*process, m_upscalerErrors);
    if (problem.isEmpty() && written < fileCount)
        problem = tr("放大程序只输出了 %1 个文件,应为 %2 个").arg(written).arg(fileCount);
    if (!problem.isEmpty()) {
        qDebug() << "SR进程失败" << process->exitCode() << written << fileCount;
        noteCause(problem);
        return false;
    }
    return true;
}

bool SR_ESRGAN_ncnn_Strategy::file_outProcess(SR_Task &current)
{
    if (!m_output.isOpen())
        return false;
    m_finalPath = m_output.workPath(current.outSuffix);

    if (current.mediaType == TaskMediaType::Image) {
        const QString enlarged = outDir->filePath(fileStem(pictureCopyName) + ".png");
        if (!QFileInfo::exists(enlarged)) {
            noteCause(tr("放大程序没有输出结果"));
            return false;
        }
        // The upscaler writes no colour profile, so its values would be shown as sRGB: a
        // source with another colour space passes it on to the result.
        const bool tagged =
            m_colorSpace.isValid() && m_colorSpace != QColorSpace(QColorSpace::SRgb);
        // One picture in memory at a time: it is checked and, for JPEG, written from there.
        if (current.outSuffix == "png" && !tagged) {
            if (m_sourceVaried && isPlain(PictureReader::read(enlarged, false))) {
                noteCause(blankText());
                return false;
            }
            return wroteResult(OutputFolder::moveFile(enlarged, m_finalPath));
        }
        QImage picture = PictureReader::read(enlarged, false);
        if (picture.isNull()) {
            noteCause(tr("放大结果无法读取"));
            return false;
        }
        if (m_sourceVaried && isPlain(picture)) {
            noteCause(blankText());
            return false;
        }
        const QString format = QFileInfo(m_finalPath).suffix();
        if (tagged) {
            picture.setColorSpace(m_colorSpace);
            // Where the format holds no profile, the values themselves become sRGB.
            if (!keepsColorSpace(format.toLatin1(), m_colorSpace))
                picture.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        }
        // Encoded in memory, so that a failed write is known with its reason.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, format.toLatin1()).write(picture)) {
            noteCause(tr("无法把放大结果保存为 %1 格式").arg(format));
            return false;
        }
        buffer.close();
        return wroteResult(OutputFolder::writeFile(m_finalPath, encoded));
    }

    if (resultIsBlank()) {
        noteCause(blankText());
        return false;
    }
    throwIfStopped();
    ffmpeg->runProcess(
        reassemblyArguments(current, outDir->path(), m_source, m_finalPath, fileCount), 2);
    throwIfStopped();
    if (!ffmpeg->success) {
        fail(tr("错误!视频文件合成失败"));
        const QString cause = m_output.problem(ffmpeg->noSpace ? ENOSPC : 0);
        noteCause(cause.isEmpty() ? tr("无法把放大的画面合成视频") : cause);
        return false;
    }
    return true;
}

bool SR_ESRGAN_ncnn_Strategy::wroteResult(int errorNumber)
{
    if (errorNumber == 0)
        return true;
    QString cause = m_output.problem(errorNumber);
    if (cause.isEmpty())
        cause = tr("无法在输出文件夹中写入结果: %1").arg(QString::fromStdString(m_output.dir())) +
                " (" + QString::fromLocal8Bit(std::strerror(errorNumber)) + ")";
    noteCause(cause);
    return false;
}

QString SR_ESRGAN_ncnn_Strategy::blankText()
{
    return tr("放大结果是一片纯色,模型可能已损坏");
}

void SR_ESRGAN_ncnn_Strategy::probeSource(const SR_Task &current)
{
    m_source = {};
    QProcess probe;
    ChildProcess::dieWithParent(probe);
    probe.start(ffmpeg->ffmpegPath,
                QStringList{"-hide_banner"} +
                    FFMPEG_Strategy::inputArguments(QString::fromStdString(current.url)));
    if (probe.waitForStarted(-1)) {
        probe.closeWriteChannel();
        while (probe.state() != QProcess::NotRunning) {
            probe.waitForFinished(waitSliceMs);
            if (stopRequested()) {
                probe.kill();
                probe.waitForFinished(killWaitMs);
                abortTask();
            }
        }
        m_source = SR_VideoSource::fromDescription(QString::fromUtf8(probe.readAllStandardError()));
    }
    if (m_source.frameRate.isEmpty())
        m_source.frameRate = QString::number(fallbackFrameRate);
    qDebug() << "帧率" << m_source.frameRate << "音频" << m_source.audioCodec << "颜色"
             << m_source.matrix << m_source.range << m_source.primaries << m_source.transfer
             << "隔行" << m_source.interlaced;
}

bool SR_ESRGAN_ncnn_Strategy::resultIsBlank() const
{
    // A broken model writes one plain colour whatever it is given: the first varied frame
    // among a few spread over the cut tells. The enlarged frame is decoded at the cut's size.
    const QStringList frames = QDir(inDir->path()).entryList(QDir::Files, QDir::Name);
    const qsizetype samples = std::min<qsizetype>(frames.size(), 8);
    for (qsizetype i = 0; i < samples; ++i) {
        const QString name = frames.at(i * frames.size() / samples);
        const QImage source = PictureReader::read(inDir->filePath(name), false);
        if (source.isNull() || isPlain(source, variedSpan))
            continue;
        const QString enlarged = outDir->filePath(fileStem(name) + ".jpg");
        return isPlain(PictureReader::read(enlarged, false, source.size()));
    }
    return false;
}

void SR_ESRGAN_ncnn_Strategy::onReadyReadStandardError()
{
    feedUpscalerOutput(process->readAllStandardError());
}

void SR_ESRGAN_ncnn_Strategy::feedUpscalerOutput(const QByteArray &chunk)
{
    // The tail of what it said, for the reason of a failure.
    m_upscalerErrors += chunk;
    if (m_upscalerErrors.size() > 4096)
        m_upscalerErrors.remove(0, m_upscalerErrors.size() - 4096);
    static const QRegularExpression report(QStringLiteral("(\\d+\\.\\d+)%"));
    const QRegularExpressionMatch match = report.match(QString::fromLocal8Bit(chunk));
    if (!match.hasMatch())
        return;
    const float percent = match.captured(1).toFloat();
    if (percent == 0.0f)
        ++fileIndex;
    if (fileCount > 0) {
        const float share =
            percent / 100.0f / float(fileCount) + float(double(fileIndex - 1) / fileCount);
        srProgress = std::clamp(share, 0.0f, 1.0f);
    }
    setProgress();
}

void SR_ESRGAN_ncnn_Strategy::setProgress()
{
    // A stop is acted on by the wait that runs the child, once this handler has returned.
    if (stopRequested() || !task)
        return;
    const double value =
        0.8 * double(srProgress) + 0.1 * double(loadProgress) + 0.1 * double(outProgress);
    task->setProgress(std::clamp(value, 0.0, 1.0));
}

void SR_ESRGAN_ncnn_Strategy::cancel()
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    process->waitForFinished(killWaitMs);
}

bool SR_ESRGAN_ncnn_Strategy::verifyModel(const QString &modelDir, const QString &modelName,
                                          QString *why, bool *interrupted)
{
    if (interrupted)
        *interrupted = false;
    const auto refuse = [why](const QString &reason) {
        qDebug() << "模型不可用" << reason;
        if (why)
            *why = reason;
        return false;
    };
    if (why)
        why->clear();
    QTemporaryDir dir;
    if (!dir.isValid())
        return refuse(tr("无法写入临时文件夹: %1").arg(QDir::tempPath()));
    const QString picturePath = dir.path() + "/my_image.jpg";
    // A pattern, not one colour: a broken model gives a plain picture, which must not pass.
    QImage picture(15, 15, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 17, y * 17, (x + y) % 2 ? 230 : 40));
    }
    picture.save(picturePath, "JPG");
    const QString resultPath = dir.path() + "/out_my_image.jpg";
    const QStringList args{"-i",     picturePath, "-o",      resultPath, "-m",
                           modelDir, "-n",        modelName, "-f",       "jpg"};
    qDebug() << dir.path();
    qDebug() << exePath << args;

    QString problem = upscalerProblem();
    if (problem.isEmpty())
        problem = modelProblem(modelDir, modelName);
    if (!problem.isEmpty())
        return refuse(problem);
    QProcess child;
    ChildProcess::dieWithParent(child);
    child.start(exePath, args, QIODevice::ReadWrite);
    if (!child.waitForStarted(-1))
        return refuse(startProblem(child));
    bool quit = false;
    if (!ChildWait::painting(
            child, verifyTimeoutMs, [] { return false; }, &quit)) {
        if (quit) {
            if (interrupted)
                *interrupted = true;
            qDebug() << "模型检查中断";
            return false;
        }
        return refuse(
            tr("放大程序在 %1 秒内没有完成").arg(QString::number(verifyTimeoutMs / 1000.0)));
    }
    const bool exists = QFileInfo::exists(resultPath);
    qDebug() << (exists ? "File exists." : "File does not exist.");
    if (!exists) {
        problem = exitProblem(child, child.readAllStandardError());
        return refuse(problem.isEmpty() ? tr("放大程序没有输出结果") : problem);
    }
    const QImage result = PictureReader::read(resultPath, false);
    if (result.isNull())
        return refuse(tr("放大结果无法读取"));
    if (isPlain(result))
        return refuse(blankText());
    return true;
}

bool SR_ESRGAN_ncnn_Strategy::stopRequested() const
{
    return stopFlag && stopFlag->load();
}

void SR_ESRGAN_ncnn_Strategy::throwIfStopped()
{
    if (stopRequested())
        abortTask();
}

void SR_ESRGAN_ncnn_Strategy::abortTask()
{
    if (task)
        task->set_stateCancel();
    cancel();
    ffmpeg->cancel();
    removePartialResult();
    dropFolders();
    task = nullptr;
    throw OperationCanceledException();
}

void SR_ESRGAN_ncnn_Strategy::fail(const QString &text)
{
    if (!task)
        return;
    task->set_stateError();
    task->setOutInfo(text.toStdString());
}

void SR_ESRGAN_ncnn_Strategy::noteCause(const QString &cause)
{
    if (m_cause.isEmpty())
        m_cause = cause;
}

void SR_ESRGAN_ncnn_Strategy::failWithCause()
{
    const QString headline = tr("错误!最后处理失败");
    fail(m_cause.isEmpty() ? headline : headline + ", " + m_cause);
}

void SR_ESRGAN_ncnn_Strategy::removePartialResult()
{
    if (!m_finalPath.isEmpty() && QFileInfo::exists(m_finalPath))
        QFile::remove(m_finalPath);
    m_finalPath.clear();
}

void SR_ESRGAN_ncnn_Strategy::dropFolders()
{
    outDir.reset();
    inDir.reset();
    m_output.close();
}
