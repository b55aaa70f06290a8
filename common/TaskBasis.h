#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Values of TaskBasis::state.
namespace TaskState {
enum Value : int { NotSet = 0, Waiting = 1, Start = 2, Finished = 3, Cancel = 4, Error = 5 };
}

// Values of TaskBasis::mediaType.
namespace TaskMediaType {
enum Value : int { Video = 0, Image = 1, Audio = 2 };
}

// One job of either tool. A worker thread writes state, progress and the result text while the
// GUI thread reads them, so state and progress are atomic and the result text is guarded.
class TaskBasis
{
public:
    TaskBasis(const std::string &name, const std::string &description);
    TaskBasis(const TaskBasis &other);
    TaskBasis &operator=(const TaskBasis &other);
    virtual ~TaskBasis();

    virtual void set_stateWaiting();
    virtual void set_stateStart();
    virtual void set_stateCancel();
    virtual void set_stateError();
    virtual void set_stateFinished(); // only from Start

    const std::string &getName() const { return name; }
    void setName(const std::string &text) { name = text; }
    const std::string &getUrl() const { return url; }
    void setUrl(const std::string &text) { url = text; }
    const std::string &getDescription() const { return description; }
    void setDescription(const std::string &text) { description = text; }
    std::string getOutInfo() const;
    void setOutInfo(const std::string &text);

    // Result files of a run, in the order written.
    std::vector<std::string> getOutFiles() const;
    void setOutFiles(const std::vector<std::string> &files);
    void addOutFile(const std::string &file);

    int getState() const { return state.load(); }
    double getProgress() const { return progress.load(); }
    void setProgress(double value) { progress.store(value); }

    // True when anything at all exists at the path: a file, a folder, an unreadable file or a
    // dangling symbolic link.
    static bool fileExists(const std::string &path);
    // dir + "/" + name + "." + ext, or with "_1", "_2", ... appended to the name: the first
    // path at which nothing exists (TaskFiles::candidate; a too long name is shortened).
    // Empty when a path cannot be looked at (a folder that cannot be searched) or no name is
    // free within TaskFiles::maxTries. Engines place their results with OutputFolder instead.
    static std::string getAvailableFilePath(const std::string &dir, const std::string &name,
                                            const std::string &ext);

    // Held by an editor while it writes the task's inputs (name, url, suffix, range, stems,
    // model, output folder) and by an engine while it copies them at the start of a task.
    std::unique_lock<std::mutex> lockInputs() const { return std::unique_lock<std::mutex>(m_inputMutex); }

    int mediaType = TaskMediaType::Video;
    std::string outSuffix;
    std::string name;
    std::string description;
    std::string url;
    std::atomic<int> state{TaskState::NotSet};
    std::atomic<double> progress{0.0};

private:
    std::string m_spare;
    mutable std::mutex m_mutex; // guards outInfo and outFiles
    mutable std::mutex m_inputMutex;
    std::string outInfo;
    std::vector<std::string> outFiles;
};
