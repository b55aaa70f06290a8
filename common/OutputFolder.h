#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// A private work folder inside a task's output folder. Writers (ffmpeg, the image encoder)
// write a result there; place() then moves it into the first free name of the output folder
// without replacing anything. An engine thus never overwrites or removes a file it did not
// write, even when another program takes a name meanwhile, and a failed or stopped result
// goes away with the work folder.
//
// Both folders are held open for the whole task, so the work folder is removed where it is
// at the end, also when the output folder was renamed meanwhile.
class OutputFolder
{
public:
    OutputFolder();
    ~OutputFolder(); // removes the work folder with whatever is left in it
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    // Checks dir (TaskFiles::checkOutputFolder) and makes the work folder in it. False with
    // error() set.
    bool open(const std::string &dir);
    bool isOpen() const;
    // A path in the work folder for a result with this extension. Each call gives a new name.
    QString workPath(const std::string &ext);
    // Moves the written file into the first free name of the output folder (the rule of
    // TaskFiles::candidate). The final path, or empty with error() set; when problem() is not
    // empty then, the folder itself is the cause and error() holds that text.
    std::string place(const QString &written, const std::string &stem, const std::string &tag,
                      const std::string &ext);
    // Removes the work folder now.
    void close();

    const QString &error() const { return m_error; }
    // The output folder's path as given to open(); empty when closed.
    const std::string &dir() const { return m_dir; }

    // Why writing into the output folder fails, as far as it can be told: its disk is full
    // (errorNumber ENOSPC or EDQUOT), it was moved or removed since open(), or it can no longer
    // be written. The text names the folder and has no "error" prefix, so that it can follow
    // a headline. Empty when the folder is not to blame.
    QString problem(int errorNumber = 0) const;

    // Writes bytes to a new file at path (in the work folder); 0 or an errno value.
    static int writeFile(const QString &path, const QByteArray &bytes);
    // Renames from to path, or copies it across file systems and removes it; 0 or an errno
    // value. Nothing is left at path on failure.
    static int moveFile(const QString &from, const QString &path);
    // Replaces the outcome of writeFile and moveFile in tests (for example ENOSPC for a full
    // disk): an errno value for that path, or 0 to write.
    static int (*writeFault)(const QString &path);

private:
    void removeWork();

    std::string m_dir;
    std::string m_workName; // the work folder's name in the output folder
    int m_dirFd = -1;       // the output folder, wherever it is moved
    int m_workFd = -1;      // the work folder
    int m_count = 0;
    QString m_error;
};
