#pragma once

#include <QString>

#include <memory>
#include <string>

class QTemporaryDir;

// A private work folder inside a task's output folder. Writers (ffmpeg, the image encoder)
// write a result there; place() then moves it into the first free name of the output folder
// without replacing anything. An engine thus never overwrites or removes a file it did not
// write, even when another program takes a name meanwhile, and a failed or stopped result
// goes away with the work folder.
class OutputFolder
{
public:
    OutputFolder();
    ~OutputFolder(); // removes the work folder with whatever is left in it

    // Checks dir (TaskFiles::checkOutputFolder) and makes the work folder in it. False with
    // error() set.
    bool open(const std::string &dir);
    bool isOpen() const;
    // A path in the work folder for a result with this extension. Each call gives a new name.
    QString workPath(const std::string &ext);
    // Moves the written file into the first free name of the output folder (the rule of
    // TaskFiles::candidate). The final path, or empty with error() set.
    std::string place(const QString &written, const std::string &stem, const std::string &tag,
                      const std::string &ext);
    // Removes the work folder now.
    void close();

    const QString &error() const { return m_error; }

private:
    std::string m_dir;
    std::unique_ptr<QTemporaryDir> m_work;
    int m_count = 0;
    QString m_error;
};
