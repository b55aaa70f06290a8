#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class AVS_Task;
class SR_Task;
class TaskBasis;

// Turns a file the user added into a ready task, describes a task in its row and reveals files
// in the file manager. Static operations only.
class AVS_Task_QTtool
{
public:
    AVS_Task_QTtool() = delete;

    // Audio separation: accepts anything with a sound stream that the media player loads with a
    // positive duration, and, when the player gives no duration, anything ffmpeg gives a
    // positive duration for. Where the player sees no sound, ffmpeg's description decides;
    // where it names a picture stream it does not show, ffmpeg tells whether there is a picture.
    static bool if_hasVideo(AVS_Task &task, QUrl url);
    // Super-resolution: accepts an image (what the image loader reads, or a still picture that
    // ffmpeg reads), or a video with a picture size and a duration. Sound with only a cover
    // picture is refused.
    static bool SR_if_hasVideo(SR_Task &task, QUrl url);

    static QString getShowInfo(AVS_Task *task);
    static QString getShowInfo(SR_Task *task);
    static QString getShowInfo(TaskBasis *task);

    static void showFileFromFinder(QList<QString> &paths);

    // How long the media player may take to load a file before it counts as refused.
    static int playerTimeoutMs;
    // How long ffmpeg may take to describe a file and decode its thumbnail.
    static int ffmpegTimeoutMs;
    // Pictures with more pixels than this are read at a reduced size for their thumbnail.
    static qint64 largeImagePixels;
};
