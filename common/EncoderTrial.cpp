/*
 * Finds out whether a program, run with given output arguments, pixel format and file suffix, can
 * encode a picture of a given size. It does so by encoding one black frame into a temporary folder
 * and reading the program's standard error. Settled answers (Takes or Refuses) are kept for the
 * whole process under a mutex, keyed by key(). A caller's EncoderAnswers, when given, is looked at
 * first and also keeps what ask settles, Unknown included.
 */
#include "EncoderTrial.h"

#include "ChildProcess.h"
#include "ChildWait.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Guards answers, which any thread may read or fill; Unknown is never stored there.
QMutex answersMutex;
QHash<QString, EncoderTrial::Answer> answers;

// ffmpeg prints this header once every output encoder has opened, which is all the trial needs to
// know.
const QRegularExpression outputHeader(QStringLiteral("^Output #0, "),
                                      QRegularExpression::MultilineOption);
// ffmpeg's words (C locale) when an encoder does not open, in 5.1 and in later releases, and
// when a picture is beyond ffmpeg's own limit on width times height.
const QRegularExpression
    refusal(QStringLiteral("Error while opening encoder|Picture size \\d+x\\d+ is invalid"));
} // namespace

int EncoderTrial::timeoutMs = 60000;

EncoderTrial::EncoderTrial(const QString &program, const QStringList &outputArguments,
                           const QString &pixelFormat, const QString &suffix)
    : m_program(program)
    , m_arguments(outputArguments)
    , m_pixelFormat(pixelFormat)
    , m_suffix(suffix.toLower())
{
}

EncoderTrial::Answer EncoderTrial::ask(const QSize &size, const std::function<bool()> &stop,
                                       EncoderAnswers *runAnswers) const
{
    // The same question for one run is answered from runAnswers without touching the shared cache.
    const QString question = key(size);
    if (runAnswers) {
        if (const std::optional<Answer> given = runAnswers->find(question))
            return *given;
    }
    Answer answer = known(size);
    if (answer == Answer::Unknown) {
        answer = run(size, stop);
        // Only a settled answer is shared, so a later ask tries again after a timeout or an
        // unexplained failure.
        if (answer != Answer::Unknown) {
            const QMutexLocker locker(&answersMutex);
            answers.insert(question, answer);
        } else if (stop && stop()) {
            // Cut short: no answer, for the run either.
            return answer;
        }
    }
    // An Unknown that was not cut short is kept for this run, so the run does not repeat a trial
    // that already failed.
    if (runAnswers)
        runAnswers->keep(question, answer);
    return answer;
}

EncoderTrial::Answer EncoderTrial::known(const QSize &size, const EncoderAnswers *runAnswers) const
{
    const QString question = key(size);
    if (runAnswers) {
        if (const std::optional<Answer> given = runAnswers->find(question))
            return *given;
    }
    const QMutexLocker locker(&answersMutex);
    return answers.value(question, Answer::Unknown);
}

QString EncoderTrial::key(const QSize &size) const
{
    // Arguments are joined by QChar(0) and fields by QChar(1), so {"-a","b"} and {"-a b"} give
    // different keys; for 1920x1080 the last two fields are "1920" and "1080".
    return QStringList{m_program, m_arguments.join(QChar(0)),    m_pixelFormat,
                       m_suffix,  QString::number(size.width()), QString::number(size.height())}
        .join(QChar(1));
}

EncoderTrial::Answer EncoderTrial::run(const QSize &size, const std::function<bool()> &stop) const
{
    // The trial file is removed together with the folder when run returns.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return Answer::Unknown;
    // Made in the pixel format: a large picture is not converted as well.
    const QString blank = QString("color=c=black:size=%1x%2,format=%3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(m_pixelFormat);
    QStringList args{"-nostdin", "-hide_banner", "-f", "lavfi", "-i", blank, "-frames:v", "1"};
    args += m_arguments;
    args << "-pix_fmt" << m_pixelFormat << folder.filePath("trial." + m_suffix);

    QProcess child;
    ChildProcess::dieWithParent(child);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(m_program, args);
    if (!child.waitForStarted(-1))
        return Answer::Unknown;
    child.closeWriteChannel();
    // The whole standard error is kept: a line split between reads matches once complete.
    QByteArray errors;
    bool written = false;
    // Also serves as the stop check: once the header appears, the wait kills the child, since the
    // rest of the encoding proves nothing more.
    const auto headerWritten = [&] {
        child.readAllStandardOutput();
        errors += child.readAllStandardError();
        written = outputHeader.match(QString::fromLocal8Bit(errors)).hasMatch();
        return written;
    };
    const bool ended =
        ChildWait::painting(child, timeoutMs, [&] { return headerWritten() || (stop && stop()); });
    // Read once more after the wait, so a header seen just before the child ended, or before it
    // was killed for it, still counts as Takes.
    if (headerWritten())
        return Answer::Takes;
    // A kill, a timeout, a stop or a crash without a header tells nothing about the encoder.
    if (!ended || child.exitStatus() != QProcess::NormalExit)
        return Answer::Unknown;
    if (child.exitCode() == 0)
        return Answer::Takes;
    // Only ffmpeg's own words for a refused encoder or an oversized picture mean Refuses; any
    // other failure stays Unknown.
    if (refusal.match(QString::fromLocal8Bit(errors)).hasMatch())
        return Answer::Refuses;
    qDebug() << "编码器试写失败" << m_program << args << errors;
    return Answer::Unknown;
}

std::optional<EncoderTrial::Answer> EncoderAnswers::find(const QString &question) const
{
    // Guarded, so threads of one run can share a single EncoderAnswers.
    const QMutexLocker locker(&m_mutex);
    const auto found = m_answers.constFind(question);
    if (found == m_answers.constEnd())
        return std::nullopt;
    return *found;
}

void EncoderAnswers::keep(const QString &question, EncoderTrial::Answer answer)
{
    const QMutexLocker locker(&m_mutex);
    m_answers.insert(question, answer);
}
