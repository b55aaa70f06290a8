/*
 * Turns a task's output folder into a place where results are added but nothing is replaced.
 * open() checks the folder, holds it by descriptor, makes a hidden work folder inside it with
 * mkdtemp and holds that too. workPath() hands out numbered names in the work folder, which
 * writers fill through writeFile() or moveFile(); these create with O_EXCL and unlink a partial
 * file on failure. place() then moves a result to the first free candidate name through
 * moveNoReplace(), using problem() to blame the folder itself when it can. close(), also run by
 * the destructor, empties and removes the work folder through the held descriptors and resets the
 * state, so open() may be called again.
 */
#include "OutputFolder.h"

#include "TaskFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
QString translated(const char *text)
{
    return QCoreApplication::translate("TaskFiles", text);
}

// Renames from to to unless something exists at to: 0, or an errno value.
int moveNoReplace(const std::string &from, const std::string &to)
{
    // With RENAME_NOREPLACE the check for a free name and the move are one step, so a name taken
    // meanwhile gives EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the kernel or file system lacks the flag; any other error, EEXIST
    // included, goes straight to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        // After link() the file has both names, and removing the old one leaves only the new one.
        return 0;
    }
    // EEXIST from link() also returns here, which place() treats as a taken name and moves on to
    // the next candidate.
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // No hard links either (FAT): the name was free a moment ago.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Writes all of size bytes to fd; 0 or an errno value.
int writeAll(int fd, const char *data, size_t size)
{
    // write() may take fewer bytes than asked: with 10 bytes and 4 written, the loop goes on with
    // the other 6. EINTR retries the same call.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= size_t(written);
    }
    return 0;
}

// Closes fd; on an earlier or a closing error the file at path goes. 0 or an errno value.
int finishFile(int fd, const QByteArray &path, int error)
{
    // A close error counts only when there was none before, so the first error is the one
    // returned.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(path.constData());
    return error;
}
} // namespace

int (*OutputFolder::writeFault)(const QString &) = nullptr;

OutputFolder::OutputFolder() = default;

OutputFolder::~OutputFolder()
{
    close();
}

// close() comes first so that reopening drops the previous work folder and resets the counter.
bool OutputFolder::open(const std::string &dir)
{
    close();
    m_error = TaskFiles::checkOutputFolder(dir);
    if (!m_error.isEmpty())
        return false;
    // close() inside refuse also removes a work folder that mkdtemp already made when a later step
    // fails.
    const auto refuse = [&](int error) {
        m_error = translated(QT_TRANSLATE_NOOP("TaskFiles", "错误!无法写入输出文件夹: %1"))
                      .arg(QString::fromStdString(dir)) +
                  " (" + QString::fromLocal8Bit(std::strerror(error)) + ")";
        close();
        return false;
    };
    m_dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return refuse(errno);
    // mkdtemp fills in the six X characters and creates the folder only if that name is free.
    std::string pattern = dir + "/.miravo-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return refuse(errno);
    // The name is relative to the output folder: "/out/.miravo-abc123" gives ".miravo-abc123",
    // later used with m_dirFd so it is found even if the output folder is renamed.
    m_workName = pattern.substr(dir.size() + 1);
    m_workFd = ::openat(m_dirFd, m_workName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_workFd < 0)
        return refuse(errno);
    m_dir = dir;
    return true;
}

bool OutputFolder::isOpen() const
{
    return m_workFd >= 0;
}

// The counter makes each name unique, such as "result1.mp4" and then "result2.wav"; it restarts at
// 1 after close().
QString OutputFolder::workPath(const std::string &ext)
{
    if (!isOpen())
        return {};
    return QString::fromStdString(m_dir + "/" + m_workName) +
           QString("/result%1.%2").arg(++m_count).arg(QString::fromStdString(ext));
}

std::string OutputFolder::place(const QString &written, const std::string &stem,
                                const std::string &tag, const std::string &ext)
{
    // A folder that moved or went read-only takes nothing, not even from root.
    m_error = problem();
    if (!m_error.isEmpty())
        return {};
    // encodeName gives the file name in the byte form the system calls take.
    const std::string from = QFile::encodeName(written).toStdString();
    std::string tried;
    for (int n = 0; n < TaskFiles::maxTries; ++n) {
        const std::string to = TaskFiles::candidate(m_dir, stem, tag, ext, n);
        if (to.empty()) {
            m_error = TaskFiles::namingError(m_dir + "/" + stem + tag + "." + ext, ENAMETOOLONG);
            return {};
        }
        tried = to;
        int error = 0;
        // look() skips names already in use without trying to move onto them.
        const TaskFiles::Look looked = TaskFiles::look(to, &error);
        if (looked == TaskFiles::Taken)
            continue;
        if (looked == TaskFiles::Failed) {
            m_error = TaskFiles::namingError(to, error);
            return {};
        }
        // Another program may take the name between look() and the move; EEXIST then lets the loop
        // try the next candidate.
        error = moveNoReplace(from, to);
        if (error == 0)
            return to;
        if (error != EEXIST) {
            m_error = problem(error);
            if (m_error.isEmpty())
                m_error = TaskFiles::namingError(to, error);
            return {};
        }
    }
    // Every candidate was taken: the error names the last one tried.
    m_error = TaskFiles::namingError(tried, EEXIST);
    return {};
}

QString OutputFolder::problem(int errorNumber) const
{
    if (m_dirFd < 0)
        return {};
    const QString dir = QString::fromStdString(m_dir);
    // A full disk is told from the error number alone, before the folder is looked at.
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        return translated(QT_TRANSLATE_NOOP("TaskFiles", "输出文件夹所在的磁盘已满: %1")).arg(dir);
    struct stat now, held;
    const bool found = ::stat(m_dir.c_str(), &now) == 0;
    // A failed stat with ENOENT or ENOTDIR means the folder is gone; a different device or inode
    // at the same path means something else now stands there.
    if ((!found && (errno == ENOENT || errno == ENOTDIR)) ||
        (found &&
         (::fstat(m_dirFd, &held) != 0 || now.st_dev != held.st_dev || now.st_ino != held.st_ino)))
        return translated(QT_TRANSLATE_NOOP("TaskFiles", "输出文件夹在处理中被移走或删除: %1"))
            .arg(dir);
    // Reached with !found only when stat failed for another reason, which is counted as an
    // unwritable folder.
    if (!found || errorNumber == EROFS || !TaskFiles::checkOutputFolder(m_dir).isEmpty())
        return translated(QT_TRANSLATE_NOOP("TaskFiles", "输出文件夹已不能写入: %1")).arg(dir);
    return {};
}

void OutputFolder::removeWork()
{
    if (m_workFd >= 0) {
        // Through the folder itself: its path may have changed.
        const int listed = ::dup(m_workFd);
        if (DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
            while (const dirent *entry = ::readdir(entries)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(m_workFd, entry->d_name, 0);
            }
            ::closedir(entries);
        } else if (listed >= 0) {
            ::close(listed);
        }
        ::close(m_workFd);
        m_workFd = -1;
    }
    // AT_REMOVEDIR succeeds only on an empty folder, which is why the entries are removed first.
    if (m_dirFd >= 0 && !m_workName.empty())
        ::unlinkat(m_dirFd, m_workName.c_str(), AT_REMOVEDIR);
}

void OutputFolder::close()
{
    removeWork();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_workName.clear();
    m_dir.clear();
    m_count = 0;
}

int OutputFolder::writeFile(const QString &path, const QByteArray &bytes)
{
    if (writeFault) {
        if (const int fault = writeFault(path))
            return fault;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL never opens an existing file; mode 0666 is further narrowed by the process umask.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    // finishFile closes the file and unlinks it when writeAll or close failed.
    return finishFile(fd, name, writeAll(fd, bytes.constData(), size_t(bytes.size())));
}

int OutputFolder::moveFile(const QString &from, const QString &path)
{
    if (writeFault) {
        if (const int fault = writeFault(path))
            return fault;
    }
    const QByteArray source = QFile::encodeName(from);
    const QByteArray name = QFile::encodeName(path);
    if (::rename(source.constData(), name.constData()) == 0)
        return 0;
    // Only EXDEV, a move across file systems, falls through to copying.
    if (errno != EXDEV)
        return errno;
    // Another file system (the system's temporary folder elsewhere): copy, then remove.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // errno is saved before close() can change it.
        const int error = errno;
        ::close(in);
        return error;
    }
    std::vector<char> buffer(size_t(1) << 20);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                error = errno;
            break;
        }
        error = writeAll(out, buffer.data(), size_t(got));
        if (error != 0)
            break;
    }
    ::close(in);
    // The source is removed only when the copy closed without error; on failure it stays and the
    // partial copy is unlinked.
    error = finishFile(out, name, error);
    if (error == 0)
        ::unlink(source.constData());
    return error;
}
