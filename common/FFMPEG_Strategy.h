#pragma once

#include "MediaDescription.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

// Runs the bundled ffmpeg as a child process, one run at a time, blocking the calling thread.
// Progress comes from the child's standard error; `success` tells whether an output was written.
// It also probes a media file for its picture size, duration and a 160 x 90 thumbnail.
class FFMPEG_Strategy : public QObject
{
    Q_OBJECT

public:
    explicit FFMPEG_Strategy(QObject *parent = nullptr);

    // Starts ffmpeg with args and waits for it to end, in 100 ms slices. Between slices it
    // reads *stopFlag (when set) and kills the child once it is true. True when the child
    // started and ended by itself; false when it could not start or was stopped.
    bool runProcess(QList<QString> args, int mode);
    // Kills the running child. Call it from the thread that runs runProcess (for example from a
    // progress handler); runProcess then returns promptly.
    void cancel();

    // Probes one file: a raw 160 x 90 RGB frame on standard output and ffmpeg's description
    // of the input on standard error. False when ffmpeg did not start or did not end within
    // probeTimeoutMs (the child is killed then).
    bool loadFile_sync(QString path);
    // What the probe's description tells of the file and its streams.
    MediaDescription description() const;
    // The first input video stream's picture size that is not an attached cover picture.
    QSize getSize();
    qint64 getDuration();
    // The probe's description names an input video stream with a positive picture size that is
    // not an attached cover picture.
    bool hasVideoStream() const;
    // The probe's description names an input sound stream with a sample rate.
    bool hasAudioStream() const;
    // The probe's input was read as one still picture (ffmpeg's image2 or *_pipe readers: TGA,
    // PCX, DPX, a PNG under another name, ...), not as a video.
    bool isStillPicture() const;
    // Decodes the first picture of a file through ffmpeg, shrunk to fit within maxSize (keeping
    // its aspect ratio), never enlarged. Null when ffmpeg failed, was stopped or took longer
    // than timeoutMs (-1: no limit). Paints on the GUI thread while it waits.
    QImage decodePicture(const QString &path, const QSize &maxSize, int timeoutMs);
    QImage ThumbnailImage(int, int);
    void loadFfmpegBin();

    // The reading step of runProcess, open for callers that hold captured output: feeds
    // standard-error bytes (only whole lines are parsed; the rest waits for more bytes), and
    // ends the run with the child's exit, which settles `success`.
    void feedStandardError(const QByteArray &bytes);
    void completeRun(QProcess::ExitStatus status, int exitCode);

    // Input options for an input read from its file's start that keep it on the file's own time
    // line, later by `seconds`. Without an input offset (no -ss, or -ss 0) ffmpeg counts an
    // MPEG-TS or MPEG-PS from the first packet of the streams it reads, which puts a stream that
    // starts after the other early by its delay; any offset keeps the file's start. The caller
    // takes the offset off again (a filter, an output offset or an output seek).
    static QStringList fileStartOffset(const QString &seconds);
    // A time for ffmpeg's options: seconds, to the microsecond.
    static QString secondsText(double seconds);

    // The arguments that hand ffmpeg the file at path as one input ("-i", path), read as that
    // one file. Its image2 reader takes a path with "%" for a numbered sequence (a lone
    // "shot%d.tga" is not found; beside it, "shot1.tga" is read instead): such a path, with a
    // suffix image2 reads, gets image2 with its pattern off. Any other reader takes "%" as it
    // stands, and ffmpeg refuses an option the reader it picks does not use.
    static QStringList inputArguments(const QString &path);

    // MIRAVO_FFMPEG when set, else <application folder>/../Resources/ffmpeg.
    static QString defaultFfmpegPath();

    QString probeText;
    QByteArray stdoutData;
    QProcess *process;
    QString ffmpegPath;
    qint64 durationMs = 0;
    // Output header seen, a normal exit with code 0 and no write refused for want of space.
    bool success = false;
    // The last run reported "No space left on device": ffmpeg may still exit with 0 then
    // (a WAV whose trailer could not be written), leaving a cut-off file.
    bool noSpace = false;
    int mode = -1;

    std::atomic<bool> *stopFlag = nullptr;     // not owned; read between wait slices
    std::atomic<bool> *taskStopFlag = nullptr; // not owned; a second flag read the same way
    bool canceled = false;                     // the last run was stopped
    int probeTimeoutMs = 20000;

signals:
    void progress(float ratio, int mode);
    void finished();

private slots:
    void onReadyReadStandardError();

private:
    void parseChunk(const QString &chunk);
    QSize inputPictureSize() const;
    bool stopRequested() const;

    QByteArray m_pendingLine; // standard error after the last line end
    bool m_outputSeen = false;
    bool m_running = false;
};
