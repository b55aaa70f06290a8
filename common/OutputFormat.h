#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

class AVS_Task;
class SR_Task;

// The output extensions that ffmpeg writes, and the "follow the input" rule both tools share:
// an input's own suffix when ffmpeg can write it, otherwise "mp4" for a video and "wav" for
// sound. The extensions come from a fixed table of containers that ffmpeg writes with its
// default encoders (or with the stream copy of the separation output), so no child process runs
// on the GUI thread to ask.
class OutputFormat
{
    Q_DECLARE_TR_FUNCTIONS(OutputFormat)

public:
    OutputFormat() = delete;

    // ffmpeg writes a file with this extension (in any case): with a picture stream and sound
    // when video is true, with sound (and possibly a picture) when false.
    static bool canWrite(const QString &extension, bool video);
    // The extension itself when ffmpeg can write it, else the fallback.
    static QString writableOr(const QString &extension, bool video);
    // "mp4" for a video, "wav" for sound.
    static QString fallback(bool video);
    // The suffix of the input file (the text after the last dot of its file name) through
    // writableOr: "跟随输入" in the upscaling editor and "default" in its settings.
    static std::string followInput(const std::string &inputPath, bool video);

    // A stem of a video input keeps the source's picture unless its extension is exactly "mp3",
    // "wav" or "ogg".
    static bool keepsPicture(const std::string &extension);
    // A video of this extension can start its sound after its picture. AVI and Ogg cannot: their
    // sound plays from the picture's start, whatever its time stamps say.
    static bool holdsLateSound(const std::string &extension);
    // A video of this extension keeps a picture that starts before its sound out of sight: the
    // MP4 family's edit list starts both where the sound does, and the frames before only serve
    // the decoder.
    static bool hidesEarlyPicture(const std::string &extension);
    // ffmpeg writes a stem of an input of this media type with this extension.
    static bool canWriteStem(const std::string &extension, int mediaType);
    // followInput for the separation stems: the input's suffix when canWriteStem, else the
    // fallback for the input's media type.
    static std::string followInputStem(const std::string &inputPath, int mediaType);

    // Empty when the task's result can be written, else the reason (translated). The caller
    // holds the task's input lock.
    static QString problem(const AVS_Task &task);
    static QString problem(const SR_Task &task);
};
