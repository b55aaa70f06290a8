/*
 * Checks the input file, the output folder and the temporary folder before a task starts; each
 * check returns an empty text on success or a translated reason that names the path. taskName
 * gives the stem of the output names, candidate adds tag, counter and extension within the file
 * system's name limit, and a caller tries candidates with look(), which tells free, taken or
 * failed. namingError words a failed look, and lookOverride, when set, replaces the file system
 * check in look().
 */
#include "TaskFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const context = "TaskFiles";

QString translated(const char *text)
{
    return QCoreApplication::translate(context, text);
}

QString withPath(const char *text, const std::string &path)
{
    return translated(text).arg(QString::fromStdString(path));
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Longest name of one folder entry there.
size_t nameLimit(const std::string &dir)
{
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when the folder has no limit or the call fails; 255 is used then.
    return limit > 0 ? size_t(limit) : 255;
}

// At most max bytes of text, cut before a UTF-8 continuation byte.
std::string cutUtf8(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    // Backs up while the byte at the cut is a continuation byte (10xxxxxx), so no character is
    // split; "aé" is 61 C3 A9, and with max 2 byte 2 (A9) is a continuation, end drops to 1 and
    // the result is "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
} // namespace

std::string TaskFiles::taskName(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    qsizetype first = 0;
    while (first < file.size() && file[first] == '.')
        ++first;
    QString name = file.mid(first);
    const qsizetype dot = name.lastIndexOf('.');
    // lastIndexOf gives -1 when there is no dot; with the leading dots gone no dot can sit at
    // index 0, so any dot found cuts the suffix.
    if (dot > 0)
        name.truncate(dot);
    // A name of dots alone leaves nothing to keep.
    if (name.isEmpty())
        name = QStringLiteral("unnamed");
    return name.toStdString();
}

TaskFiles::Look (*TaskFiles::lookOverride)(const std::string &, int *) = nullptr;

QString TaskFiles::checkInput(const std::string &path)
{
    struct stat info;
    // stat follows links, so a link to a regular file passes; a failed stat, such as for a missing
    // path, gives no text here.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!输入不是普通文件: %1"), path);
    return {};
}

QString TaskFiles::checkOutputFolder(const std::string &dir)
{
    if (dir.empty())
        return translated(QT_TRANSLATE_NOOP("TaskFiles", "错误!没有设置输出文件夹"));
    if (dir.front() != '/')
        return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!输出文件夹不是完整路径: %1"), dir);
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!输出文件夹不存在: %1"), dir);
        return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!无法访问输出文件夹: %1"), dir) + " (" +
               systemText(errno) + ")";
    }
    if (!S_ISDIR(info.st_mode))
        return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!输出文件夹不是文件夹: %1"), dir);
    // access() alone is not enough for the superuser, who passes W_OK whatever the bits say; X_OK
    // is needed to create entries inside the folder.
    const bool markedReadOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (markedReadOnly || ::access(dir.c_str(), W_OK | X_OK) != 0)
        return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!无法写入输出文件夹: %1"), dir);
    return {};
}

QString TaskFiles::checkTemporaryFolder()
{
    // Opening a real temporary file is the test; the file is removed when probe goes out of scope.
    QTemporaryFile probe;
    if (probe.open())
        return {};
    return translated(QT_TRANSLATE_NOOP("TaskFiles", "错误!无法写入临时文件夹: %1"))
               .arg(QDir::tempPath()) +
           " (" + probe.errorString() + ")";
}

std::string TaskFiles::candidate(const std::string &dir, const std::string &stem,
                                 const std::string &tag, const std::string &ext, int n)
{
    // Room for the largest counter ("_9999") whatever n is, so the stem never changes
    // between candidates.
    const size_t counterRoom = 1 + std::to_string(maxTries - 1).size();
    // fixed counts tag, counter room, the dot and ext: tag "_x" (2) + room 5 + dot 1 + ext "mp4"
    // (3) gives 11, leaving 244 bytes of stem under a 255 limit.
    const size_t fixed = tag.size() + counterRoom + 1 + ext.size();
    const size_t limit = nameLimit(dir);
    if (fixed >= limit)
        return {};
    // The stem is cut in bytes, the unit the name limit counts.
    std::string name = stem.size() + fixed > limit ? cutUtf8(stem, limit - fixed) : stem;
    name += tag;
    if (n > 0)
        name += "_" + std::to_string(n);
    return dir + "/" + name + "." + ext;
}

TaskFiles::Look TaskFiles::look(const std::string &path, int *error)
{
    if (lookOverride)
        return lookOverride(path, error);
    struct stat info;
    // lstat does not follow a final link, so even a dangling link counts as Taken and is not
    // written over.
    if (::lstat(path.c_str(), &info) == 0)
        return Taken;
    // Only ENOENT means free; any other errno, such as a parent folder that cannot be searched, is
    // Failed so the caller stops instead of guessing.
    if (errno == ENOENT)
        return Free;
    if (error)
        *error = errno;
    return Failed;
}

QString TaskFiles::namingError(const std::string &path, int error)
{
    return withPath(QT_TRANSLATE_NOOP("TaskFiles", "错误!无法为输出文件命名: %1"), path) + " (" +
           systemText(error) + ")";
}
