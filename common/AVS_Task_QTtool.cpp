#include "AVS_Task_QTtool.h"

#include "AVS_Task.h"
#include "ChildWait.h"
#include "FFMPEG_Strategy.h"
#include "FileRevealer.h"
#include "Globals.h"
#include "OutputFormat.h"
#include "PictureReader.h"
#include "SRTQTime.h"
#include "SR_Task.h"
#include "SR_VideoOutput.h"
#include "SR_VideoSource.h"
#include "TaskFiles.h"

#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSettings>
#include <QVideoSink>

int AVS_Task_QTtool::playerTimeoutMs = 15000;
int AVS_Task_QTtool::ffmpegTimeoutMs = 20000;
qint64 AVS_Task_QTtool::largeImagePixels = qint64(4096) * 2048;

namespace {
bool loadingEnded(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        return true;
    default:
        return false;
    }
}

// What both probes set on a task they accept: the whole file as range, name, path, Waiting.
template<typename Task> void fillAccepted(Task &task, const QString &path, qint64 duration)
{
    task.inTimeMs = 0;
    task.outTimeMs = duration;
    task.durationMs = duration;
    task.setName(TaskFiles::taskName(path));
    task.setUrl(path.toStdString());
    task.set_stateWaiting();
}

// "default" or nothing follows the input.
bool followsInput(const QString &setting)
{
    return setting.isEmpty() || setting == QLatin1String("default");
}

// A FIFO or a device would block the player, the image loader and ffmpeg in open().
bool isRegularFile(const QUrl &url)
{
    const QFileInfo info(url.path(QUrl::FullyDecoded));
    if (info.exists() && !info.isFile()) {
        qDebug() << "不是普通文件" << info.filePath();
        return false;
    }
    return true;
}

// The player names a picture stream it does not show: it describes every stream the file holds,
// also one it has no parser or decoder for (H.264 in FLV or AVI here). A cover picture is a tag,
// not a stream, and is not named so.
bool namesHiddenPicture(const QMediaPlayer &player)
{
    const QMediaMetaData described = player.metaData();
    return described.keys().contains(QMediaMetaData::VideoCodec) ||
           !described.value(QMediaMetaData::Resolution).toSize().isEmpty();
}

QString timeText(qint64 ms)
{
    return SRTQTime(ms).toString(QStringLiteral("hh:mm:ss"));
}
} // namespace

bool AVS_Task_QTtool::if_hasVideo(AVS_Task &task, QUrl url)
{
    if (!isRegularFile(url))
        return false;
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoOutput(&sink);
    // GStreamer fails to load a sound-only file when the player has no audio output to link.
    QAudioOutput audio;
    audio.setMuted(true);
    player.setAudioOutput(&audio);
    player.setSource(url);

    // The player loads on its own; the wait paints and drops input like every other
    // (ChildWait), so no drop or click reaches the pages while a probe is half done.
    ChildWait::Until loaded([&player] {
        return player.error() != QMediaPlayer::NoError || loadingEnded(player.mediaStatus());
    });
    loaded.wakeOn(&player, &QMediaPlayer::mediaStatusChanged);
    loaded.wakeOn(&player, &QMediaPlayer::errorOccurred);
    switch (loaded.exec(playerTimeoutMs)) {
    case ChildWait::Outcome::Done:
        break;
    case ChildWait::Outcome::Cut:
        qDebug() << "媒体加载超时" << url;
        return false;
    case ChildWait::Outcome::Interrupted:
        return false; // the window closed or the application is ending
    }

    const QString path = url.path(QUrl::FullyDecoded);
    qint64 duration = player.error() == QMediaPlayer::NoError ? player.duration() : 0;
    bool video = false;
    bool sound = false;
    if (duration > 0) {
        // The sink has usually seen no frame yet when loading ends, so ask the player too.
        const QSize frame = sink.videoSize();
        video = player.hasVideo() || (frame.width() > 0 && frame.height() > 0);
        sound = player.hasAudio();
    }
    // The player gives no duration for an MP3 without a Xing header or for raw AAC, AC3 and MP2,
    // and cannot open MPEG-TS or MPEG-PS without their plug-ins: ffmpeg describes them. Nor does
    // it show sound it has no decoder for (IMA ADPCM, TTA, MLP), which the loader leaves to ffmpeg,
    // or a picture it cannot parse, which the stems take from ffmpeg. A file the player shows as
    // sound alone, naming no other stream, does not wait for ffmpeg.
    const bool pictureHidden = duration > 0 && !video && namesHiddenPicture(player);
    if (!sound || pictureHidden) {
        FFMPEG_Strategy runner;
        runner.probeTimeoutMs = ffmpegTimeoutMs;
        if (!runner.loadFile_sync(path))
            return false;
        if (duration <= 0) {
            duration = runner.getDuration();
            if (duration <= 0)
                return false;
        }
        // A cover picture beside the sound is no video: hasVideoStream passes it over.
        video = video || runner.hasVideoStream();
        sound = sound || runner.hasAudioStream();
    }
    // Nothing to separate: the run would only fail to read the sound.
    if (!sound) {
        qDebug() << "没有音频" << path;
        return false;
    }

    fillAccepted(task, path, duration);
    task.mediaType = video ? TaskMediaType::Video : TaskMediaType::Audio;

    const QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    const QString setting = settings.value(QSettings_KEY_AVS_OutType_suffix).toString();
    task.outSuffix = followsInput(setting)
                         ? OutputFormat::followInputStem(path.toStdString(), task.mediaType)
                         : setting.toStdString();
    qDebug() << "时长" << duration;
    return true;
}

bool AVS_Task_QTtool::SR_if_hasVideo(SR_Task &task, QUrl url)
{
    if (!isRegularFile(url))
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    QSize size;
    qint64 duration = 0;
    QImage thumbnail;
    int kind = TaskMediaType::Image;
    bool deep = false;
    SR_VideoSource picture;

    // A large photo is read at a reduced size only: its full pixels would take hundreds of
    // megabytes on the GUI thread, and Qt's reader refuses pictures over 128 MB outright.
    const QSize stored = QImageReader(path).size();
    const bool large =
        stored.isValid() && qint64(stored.width()) * stored.height() > largeImagePixels;
    // Upright and in its own colours, as the result will be.
    const QImage image = PictureReader::read(
        path, true, large ? stored.scaled(640, 360, Qt::KeepAspectRatio) : QSize());
    if (!image.isNull()) {
        qDebug() << "File is an image";
        size = large ? PictureReader::shownSize(path) : image.size();
        thumbnail = PictureReader::forScreen(image).scaled(160, 90, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation);
    } else {
        qDebug() << "File is not an image";
        FFMPEG_Strategy runner;
        runner.probeTimeoutMs = ffmpegTimeoutMs;
        if (!runner.loadFile_sync(path))
            return false;
        // A cover picture beside sound is no video: getSize and hasVideoStream pass it over.
        size = runner.getSize();
        if (size.width() < 1 || size.height() < 1)
            return false;
        if (runner.isStillPicture()) {
            // A picture the image loader does not read (an RLE or bottom-left TGA, PCX, ...).
            const QImage small = runner.decodePicture(path, QSize(640, 360), ffmpegTimeoutMs);
            if (small.isNull())
                return false;
            thumbnail = small.scaled(160, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else {
            duration = runner.getDuration();
            if (duration < 1)
                return false;
            thumbnail = runner.ThumbnailImage(160, 90);
            kind = TaskMediaType::Video;
            picture = SR_VideoSource::fromDescription(runner.probeText);
            deep = SR_VideoOutput::deepPicture(picture.deep(), picture.transfer);
        }
    }

    fillAccepted(task, path, duration);
    task.mediaType = kind;
    task.mediaSize = size;
    task.deepPicture = deep;
    task.pixelAspectNum = picture.pixelAspectNum;
    task.pixelAspectDen = picture.pixelAspectDen;
    task.rotation = picture.rotation;
    task.thumbnail = thumbnail;

    const QSettings settings(ORGANIZATION_Name, APPLICATION_Name);
    task.modelDir = settings.value(QSettings_KEY_SR_model_save_path).toString();
    task.modelName = settings.value(QSettings_KEY_SR01_selection_model_name).toString();
    if (kind == TaskMediaType::Image) {
        const bool jpg =
            settings.value(QSettings_KEY_SR_Image_OutType).toString() == QLatin1String("jpg");
        task.outSuffix = jpg ? "jpg" : "png";
    } else {
        const QString setting = settings.value(QSettings_KEY_SR_Video_OutType).toString();
        task.outSuffix = followsInput(setting) ? OutputFormat::followInput(path.toStdString(), true)
                                               : setting.toStdString();
    }
    task.modelKind = 0;
    return true;
}

QString AVS_Task_QTtool::getShowInfo(AVS_Task *task)
{
    QString text =
        "TimeRange: " + timeText(task->inTimeMs) + "<->" + timeText(task->outTimeMs) + "\n";
    text += "media: ";
    if (task->mediaType == TaskMediaType::Audio)
        text += "audio";
    else if (task->mediaType == TaskMediaType::Video)
        text += "video";
    text += "\n";
    if (task->modelKind == 0) {
        text += "type: " + QString::number(task->modelKind) + " [";
        for (const AVS_MDXNet_Models_Type type : task->modelTypes)
            text += " " + QString::number(int(type)) + ",";
        text += "]\n";
    }
    text += "out type: " + QString::fromStdString(task->outSuffix) + "\n";
    return text;
}

QString AVS_Task_QTtool::getShowInfo(SR_Task *task)
{
    QString text;
    if (task->mediaType == TaskMediaType::Video)
        text += "TimeRange: " + timeText(task->inTimeMs) + "<->" + timeText(task->outTimeMs) + "\n";
    text += "media: ";
    if (task->mediaType == TaskMediaType::Image)
        text += "image";
    else if (task->mediaType == TaskMediaType::Video)
        text += "video";
    text += "\n";
    if (task->modelKind == 0)
        text += "type: " + QString::number(task->modelKind) + " [" + task->modelName + "]\n";
    const auto scale = SR_Models_scale_map.find(task->modelName.toStdString());
    if (scale != SR_Models_scale_map.end() && !scale->second.empty())
        text += "scaled: " + QString::number(scale->second.front()) + "\n";
    text += "out type: " + QString::fromStdString(task->outSuffix) + "\n";
    return text;
}

QString AVS_Task_QTtool::getShowInfo(TaskBasis *)
{
    return QString();
}

void AVS_Task_QTtool::showFileFromFinder(QList<QString> &paths)
{
    qDebug() << "mac";
    qDebug() << (QStringList{QStringLiteral("-R")} + paths);
    FileRevealer::reveal(paths);
}
