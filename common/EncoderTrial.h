#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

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
    // kept, so a later question tries again.
    Answer ask(const QSize &size, const std::function<bool()> &stop = {}) const;
    // The answer kept for the size, Unknown when there is none; runs nothing.
    Answer known(const QSize &size) const;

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
