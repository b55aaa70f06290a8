/*
 * Holds a task's fields and its state changes, and guards the result text and files. A copy takes
 * the other task's state and progress atomically and its result fields under that task's lock,
 * while each object keeps its own mutexes. It also finds a free output path by asking TaskFiles
 * for candidates in turn.
 */
#include "TaskBasis.h"

#include "TaskFiles.h"

#include <filesystem>

TaskBasis::TaskBasis(const std::string &name, const std::string &description)
    : name(name)
    , description(description)
{}

// Mutexes cannot be copied, so the copy gets fresh ones; the result fields are read through the
// getters so the other task's lock is held.
TaskBasis::TaskBasis(const TaskBasis &other)
    : mediaType(other.mediaType)
    , outSuffix(other.outSuffix)
    , name(other.name)
    , description(other.description)
    , url(other.url)
    , state(other.state.load())
    , progress(other.progress.load())
    , m_spare(other.m_spare)
    , outInfo(other.getOutInfo())
    , outFiles(other.getOutFiles())
{}

TaskBasis &TaskBasis::operator=(const TaskBasis &other)
{
    if (this == &other)
        return *this;
    mediaType = other.mediaType;
    outSuffix = other.outSuffix;
    name = other.name;
    description = other.description;
    url = other.url;
    state.store(other.state.load());
    progress.store(other.progress.load());
    m_spare = other.m_spare;
    setOutInfo(other.getOutInfo());
    setOutFiles(other.getOutFiles());
    return *this;
}

TaskBasis::~TaskBasis() = default;

void TaskBasis::set_stateWaiting()
{
    state.store(TaskState::Waiting);
}

void TaskBasis::set_stateStart()
{
    state.store(TaskState::Start);
}

void TaskBasis::set_stateCancel()
{
    state.store(TaskState::Cancel);
}

void TaskBasis::set_stateError()
{
    state.store(TaskState::Error);
}

void TaskBasis::set_stateFinished()
{
    // Finished is only set over Start. A task cancelled or failed while its worker was ending
    // keeps Cancel or Error, because the exchange fails and leaves state as it is.
    int expected = TaskState::Start;
    state.compare_exchange_strong(expected, TaskState::Finished);
}

std::string TaskBasis::getOutInfo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return outInfo;
}

void TaskBasis::setOutInfo(const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    outInfo = text;
}

std::vector<std::string> TaskBasis::getOutFiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return outFiles;
}

void TaskBasis::setOutFiles(const std::vector<std::string> &files)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    outFiles = files;
}

void TaskBasis::addOutFile(const std::string &file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    outFiles.push_back(file);
}

bool TaskBasis::fileExists(const std::string &path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link is seen as the link itself and
    // counts as taken.
    const auto status = std::filesystem::symlink_status(std::filesystem::u8path(path), error);
    // Anything but a definite "not found" counts as taken, so a file we cannot look at is
    // never overwritten.
    return status.type() != std::filesystem::file_type::not_found;
}

std::string TaskBasis::getAvailableFilePath(const std::string &dir, const std::string &name,
                                            const std::string &ext)
{
    // A Taken candidate moves on to the next number. Failed, or an empty candidate, ends the
    // search with an empty result instead of guessing.
    for (int n = 0; n < TaskFiles::maxTries; ++n) {
        const std::string candidate = TaskFiles::candidate(dir, name, "", ext, n);
        if (candidate.empty())
            return {};
        switch (TaskFiles::look(candidate)) {
        case TaskFiles::Free:
            return candidate;
        case TaskFiles::Taken:
            continue;
        case TaskFiles::Failed:
            return {};
        }
    }
    return {};
}
