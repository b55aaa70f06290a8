#pragma once

#include "PictureSeek.h"

#include <QString>
#include <QStringList>

#include <functional>

class AVS_Task;

// How the stems of a video input take the source's picture over the task's range, and ffmpeg's
// arguments for a stem's file. The picture is copied as it is from the latest keyframe at or
// before the range's start, as long as the extra picture before the range stays short: players
// show it where the container cannot hide it (up to shownLead, with no sound or, in AVI and
// Ogg, with silence), and the MP4 family hides it (up to hiddenLead, which only costs bytes).
// From a keyframe further back, the range's picture is decoded and encoded once for the task,
// into a file of its own that every stem then copies in the same way, so all stems show it at
// the same times. A copy the container refuses (VP8 or H.263 in MP4) is encoded too, and an
// encoding the encoder refuses is copied.
class StemPicture
{
public:
    static constexpr double shownLead = 1.0;
    static constexpr double hiddenLead = 20.0;

    enum class Way {
        None,   // a sound output, or a sound input
        Copy,   // the picture copied from the seek at `from`
        Encode, // the range's picture decoded from the seek at `from` and encoded
    };
    struct Plan
    {
        Way way = Way::None;
        bool fromFileStart = false; // the range starts with the file: read from its start
        double from = 0;            // the input seek of the copy, in file time
        double origin = 0;          // the file time at a copy's start: the range's start, or the
                                    // keyframe where the sound cannot start after the picture
        double keyframe = -1;       // the file time of the picture at `from`; -1 when not known
        double frameBefore = -1;    // the file time of the frame showing at the range's start,
                                    // on its frame grid; -1 when not known
        bool reordered = false;     // the picture has B-frames
        bool copyRefused = false;   // a stem with the copied picture could not be written
        bool encodeRefused = false; // the picture could not be encoded, or written encoded
        // The encoded range's picture, once written (a file the caller owns).
        QString encoded;
    };

    // The plan for the stems of a task: finds the keyframe before the range's start where the
    // range starts later than the file; stop() ends that search early.
    static Plan plan(const AVS_Task &job, const std::function<bool()> &stop);
    // The plan from the seek that PictureSeek found for the range's start.
    static Plan plan(const AVS_Task &job, const PictureSeek::Seek &seek);
    // Whether the plan's picture is still to be encoded before a stem can be written.
    static bool needsEncoding(const Plan &plan);
    // The extension of the encoded picture's file.
    static const char *encodedExtension;
    // ffmpeg's arguments that encode the range's picture by plan into file (set it as the plan's
    // `encoded` once written): decoded from the keyframe, with times that count from it and the
    // frames before the range dropped; from the file's start in file time.
    static QStringList encodingArguments(const AVS_Task &job, const Plan &plan,
                                         const QString &file);
    // ffmpeg's arguments that write the stem in wav (the range's sound) with the picture by
    // plan to target; an encoded picture must have been written.
    static QStringList arguments(const AVS_Task &job, const Plan &plan, const QString &wav,
                                 const QString &target);
    // After ffmpeg failed to encode the picture or to write a stem with it: the plan to try
    // next, false when there is none. A picture the encoder refuses (a rate MPEG does not know,
    // an odd size in 4:2:0) is copied instead, and a copy the container refuses (a codec it has
    // no tag for) is encoded; each way is tried once.
    static bool fallBack(Plan &plan);
};
