/*
 * Decides from two fixed sets which extensions ffmpeg can write, and derives the extension a
 * result takes when it follows its input. A video container passes for both picture and sound
 * results, a sound container only when no picture is needed; writableOr(), followInput() and
 * followInputStem() fall back to "mp4" or "wav". The stem variants first ask keepsPicture()
 * whether a video input's stem carries a picture at all. problem() turns a failed check into a
 * translated message, checking picture results of an SR_Task against Qt's image writers instead.
 */
#include "OutputFormat.h"

#include "AVS_Task.h"
#include "SR_Task.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSet>

namespace {
// Containers for sound that ffmpeg chooses from these extensions and fills with its default
// encoder.
const QSet<QString> soundExtensions{"wav", "mp3", "oga",  "opus", "flac", "m4a",
                                    "aac", "ac3", "eac3", "mp2",  "aif",  "aiff",
                                    "wma", "mka", "au",   "caf",  "w64",  "wv"};
// Containers that hold a picture stream and sound. Left out on purpose: 3gp and 3g2 (their
// default picture encoder takes only a few sizes) and RealMedia (no muxer for .rmvb; the .rm
// muxer takes none of the codecs the outputs carry).
const QSet<QString> videoExtensions{"mp4", "m4v",  "mov", "mkv", "webm", "avi",
                                    "ts",  "m2ts", "mts", "mpg", "mpeg", "vob",
                                    "flv", "wmv",  "asf", "ogg", "ogv",  "nut"};

QString suffixOfName(const std::string &path)
{
    // Taking the file name first keeps a dot in a folder name out: "/a.b/clip" gives an empty
    // suffix, "/x/clip.MKV" gives "MKV".
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 ? name.mid(dot + 1) : QString();
}

QString unwritable(const QString &extension)
{
    // An empty extension gets its own message instead of naming an empty one.
    if (extension.isEmpty())
        return OutputFormat::tr("错误!没有输出格式");
    return OutputFormat::tr("错误!不能写出扩展名为“%1”的文件").arg(extension);
}
} // namespace

bool OutputFormat::canWrite(const QString &extension, bool video)
{
    // Lowercased only for the lookup, so writableOr() returns the extension in its own case.
    const QString key = extension.toLower();
    // "mkv" passes with video false, while "wav" fails with video true.
    return videoExtensions.contains(key) || (!video && soundExtensions.contains(key));
}

QString OutputFormat::writableOr(const QString &extension, bool video)
{
    return canWrite(extension, video) ? extension : fallback(video);
}

QString OutputFormat::fallback(bool video)
{
    return video ? QStringLiteral("mp4") : QStringLiteral("wav");
}

std::string OutputFormat::followInput(const std::string &inputPath, bool video)
{
    return writableOr(suffixOfName(inputPath), video).toStdString();
}

bool OutputFormat::keepsPicture(const std::string &extension)
{
    // Compared as given, without lowering case.
    return extension != "mp3" && extension != "wav" && extension != "ogg";
}

bool OutputFormat::holdsLateSound(const std::string &extension)
{
    const QString key = QString::fromStdString(extension).toLower();
    return key != "avi" && key != "ogv" && key != "ogg";
}

bool OutputFormat::hidesEarlyPicture(const std::string &extension)
{
    const QString key = QString::fromStdString(extension).toLower();
    return key == "mp4" || key == "m4v" || key == "mov";
}

bool OutputFormat::canWriteStem(const std::string &extension, int mediaType)
{
    // A video input whose stem drops the picture is checked as sound: mediaType Video with "wav"
    // gives video false, and "wav" is in the sound set.
    const bool video = mediaType == TaskMediaType::Video && keepsPicture(extension);
    return canWrite(QString::fromStdString(extension), video);
}

std::string OutputFormat::followInputStem(const std::string &inputPath, int mediaType)
{
    const std::string own = suffixOfName(inputPath).toStdString();
    // The input's own suffix is kept in its case when writable.
    return canWriteStem(own, mediaType) ? own
                                        : fallback(mediaType == TaskMediaType::Video).toStdString();
}

QString OutputFormat::problem(const AVS_Task &task)
{
    return canWriteStem(task.outSuffix, task.mediaType)
               ? QString()
               : unwritable(QString::fromStdString(task.outSuffix));
}

QString OutputFormat::problem(const SR_Task &task)
{
    const QString extension = QString::fromStdString(task.outSuffix);
    if (task.mediaType == TaskMediaType::Image) {
        // Qt lists formats in lower case, so "PNG" is checked as "png".
        const bool known = !extension.isEmpty() && QImageWriter::supportedImageFormats().contains(
                                                       extension.toLower().toLatin1());
        return known ? QString() : unwritable(extension);
    }
    // An SR_Task result that is not an image always needs a picture stream, so only video
    // containers pass.
    return canWrite(extension, true) ? QString() : unwritable(extension);
}
