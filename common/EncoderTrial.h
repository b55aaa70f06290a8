#pragma once

#include <QHash>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EncoderAnswers;

// Whether an encoder of ffmpeg writes pictures of a given size, found by having it write one:
// encoders refuse sizes that no table of limits tells (libx265 takes 8192x32 and 4096x16, but
// not 8192x16). ffmpeg makes one blank frame of the size in the pixel format and encodes it with
// the output options into a file with the suffix; once the output's header is written the
// encoder has taken the size, and the child is ended there. Answers are kept for the process,
// per program, options, pixel format, suffix and size.
class EncoderTrial
{
public:
    enum class Answer {
        Takes,
        Refuses, // the encoder could not be opened, or ffmpeg takes no picture of that size
        Unknown  // ffmpeg did not start, was stopped, ran out of time or failed otherwise
    };

    EncoderTrial(const QString &program, const QStringList &outputArguments,
                 const QString &pixelFormat, const QString &suffix);

    // Runs ffmpeg once for a size not answered yet. The wait paints on the GUI thread and is
    // sliced elsewhere (ChildWait::painting); `stop` is looked at every slice. Unknown is not
    // kept for the process, so a later question tries again; within `runAnswers` (when given)
    // every answer is kept, Unknown too, except that of a question cut short by `stop`.
    Answer ask(const QSize &size, const std::function<bool()> &stop = {},
               EncoderAnswers *runAnswers = nullptr) const;
    // The answer kept for the size (in `runAnswers` first, when given), Unknown when there is
    // none; runs nothing.
    Answer known(const QSize &size, const EncoderAnswers *runAnswers = nullptr) const;

    // How long one trial may take; a large picture takes seconds to make.
    static int timeoutMs;

private:
    Answer run(const QSize &size, const std::function<bool()> &stop) const;
    QString key(const QSize &size) const;

    QString m_program;
    QStringList m_arguments;
    QString m_pixelFormat;
    QString m_suffix;
};

// The answers that one run of tasks got, from Start's check to the last task: each question is
// asked at most once in it, whatever the answer. Any thread.
class EncoderAnswers
{
public:
    std::optional<EncoderTrial::Answer> find(const QString &question) const;
    void keep(const QString &question, EncoderTrial::Answer answer);

private:
    mutable QMutex m_mutex;
    QHash<QString, EncoderTrial::Answer> m_answers;
};
