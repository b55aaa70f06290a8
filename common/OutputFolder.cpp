#include "OutputFolder.h"

#include "TaskFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Renames from to to unless something exists at to: 0, or an errno value.
int moveNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // No hard links either (FAT): the name was free a moment ago.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
} // namespace

OutputFolder::OutputFolder() = default;

OutputFolder::~OutputFolder() = default;

bool OutputFolder::open(const std::string &dir)
{
    close();
    m_error = TaskFiles::checkOutputFolder(dir);
    if (!m_error.isEmpty())
        return false;
    m_dir = dir;
    m_work = std::make_unique<QTemporaryDir>(QString::fromStdString(dir) + "/.miravo-XXXXXX");
    if (!m_work->isValid()) {
        m_error = QCoreApplication::translate("TaskFiles", "错误!无法写入输出文件夹: %1")
                      .arg(QString::fromStdString(dir)) +
                  " (" + m_work->errorString() + ")";
        m_work.reset();
        return false;
    }
    return true;
}

bool OutputFolder::isOpen() const
{
    return m_work != nullptr;
}

QString OutputFolder::workPath(const std::string &ext)
{
    if (!m_work)
        return {};
    return m_work->filePath(QString("result%1.%2").arg(++m_count).arg(QString::fromStdString(ext)));
}

std::string OutputFolder::place(const QString &written, const std::string &stem,
                                const std::string &tag, const std::string &ext)
{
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
        const TaskFiles::Look looked = TaskFiles::look(to, &error);
        if (looked == TaskFiles::Taken)
            continue;
        if (looked == TaskFiles::Failed) {
            m_error = TaskFiles::namingError(to, error);
            return {};
        }
        error = moveNoReplace(from, to);
        if (error == 0)
            return to;
        if (error != EEXIST) {
            m_error = TaskFiles::namingError(to, error);
            return {};
        }
    }
    m_error = TaskFiles::namingError(tried, EEXIST);
    return {};
}

void OutputFolder::close()
{
    m_work.reset();
    m_dir.clear();
    m_count = 0;
}
