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
// From a keyframe further back, the range's picture is decoded and encoded again.
class StemPicture
{
public:
    static constexpr double shownLead = 1.0;
    static constexpr double hiddenLead = 20.0;

    enum class Way {
        None,          // a sound output, or a sound input
        FromFileStart, // the picture copied from the file's start
        Copy,          // the picture copied from the seek at `from`
        Encode,        // the range's picture decoded from the seek at `from` and encoded
    };
    struct Plan
    {
        Way way = Way::None;
        double from = 0;   // the input seek of the copy, in file time
        double origin = 0; // the file time at a copy's start: the range's start, or the
                           // keyframe where the sound cannot start after the picture
        QString encoded;   // a stem's file whose picture is the encoded range, once written
    };

    // The plan for the stems of a task: finds the keyframe before the range's start where the
    // range starts later than the file; stop() ends that search early.
    static Plan plan(const AVS_Task &job, const std::function<bool()> &stop);
    // The plan from the seek that PictureSeek found for the range's start.
    static Plan plan(const AVS_Task &job, const PictureSeek::Seek &seek);
    // ffmpeg's arguments that write the stem in wav (the range's sound) with the picture by
    // plan to target.
    static QStringList arguments(const AVS_Task &job, const Plan &plan, const QString &wav,
                                 const QString &target);
    // After ffmpeg failed with the arguments of plan: the plan to try next, false when there is
    // none. An encoded picture is encoded again when its stem's file cannot be read, and copied
    // when the encoder refuses it (a rate MPEG does not know, an odd size in 4:2:0).
    static bool fallBack(Plan &plan);
};
