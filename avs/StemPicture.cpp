#include "StemPicture.h"

#include "AVS_Task.h"
#include "FFMPEG_Strategy.h"
#include "OutputFormat.h"
#include "SR_VideoOutput.h"

#include <QtGlobal>

namespace {
constexpr int stemRate = 44100;

QString milliseconds(int64_t ms)
{
    return QString::number(ms / 1000.0, 'f', 3);
}

// Close to the source at a moderate size: each encoder's own constant-quality setting.
QStringList qualityFor(const QString &encoder)
{
    if (encoder == "libx264")
        return {"-crf", "18"};
    if (encoder == "libvpx-vp9")
        return {"-crf", "24", "-b:v", "0", "-row-mt", "1"};
    if (encoder == "libtheora")
        return {"-q:v", "8"};
    return {"-q:v", "2"}; // MPEG-1/2/4 and their kin
}

// The encoder that upscaled videos of this extension get, at its quality setting, and the
// muxer where ffmpeg's guess is a poor one; with copy, only the muxer.
QStringList encoderArguments(const QString &extension, bool copy)
{
    QStringList args = SR_VideoOutput::videoArguments(extension);
    const int codec = args.indexOf("-c:v");
    const QString encoder = codec >= 0 ? args.value(codec + 1) : QString();
    if (codec >= 0)
        args.remove(codec, 2);
    return copy ? QStringList{"-c:v", "copy"} + args
                : QStringList{"-c:v", encoder} + args + qualityFor(encoder);
}

bool keepsPicture(const AVS_Task &job)
{
    return job.mediaType == TaskMediaType::Video && OutputFormat::keepsPicture(job.outSuffix);
}
} // namespace

StemPicture::Plan StemPicture::plan(const AVS_Task &job, const std::function<bool()> &stop)
{
    if (!keepsPicture(job) || job.inTimeMs <= 0)
        return plan(job, PictureSeek::Seek{0, 0});
    const QString source = QString::fromStdString(job.getUrl());
    // A seek that lands close enough before the start is taken as it is: only a search for a
    // later keyframe can save the encoding.
    return plan(job, PictureSeek::seekPoint(source, job.inTimeMs / 1000.0, shownLead, stop));
}

StemPicture::Plan StemPicture::plan(const AVS_Task &job, const PictureSeek::Seek &seek)
{
    if (!keepsPicture(job))
        return {};
    if (job.inTimeMs <= 0)
        return {Way::FromFileStart, 0, 0, {}};
    const double start = job.inTimeMs / 1000.0;
    Plan copy{Way::Copy, seek.from, start, {}};
    // No picture found before the range's start (it starts later, or nothing was found): the
    // copy from the range's start takes what there is.
    if (seek.picture < 0 || seek.picture > start - PictureSeek::tolerance)
        return copy;
    if (!OutputFormat::holdsLateSound(job.outSuffix))
        copy.origin = seek.picture;
    const bool hidden = OutputFormat::hidesEarlyPicture(job.outSuffix);
    if (start - seek.picture > (hidden ? hiddenLead : shownLead))
        copy.way = Way::Encode;
    return copy;
}

QStringList StemPicture::arguments(const AVS_Task &job, const Plan &plan, const QString &wav,
                                   const QString &target)
{
    QStringList args = FFMPEG_Strategy::inputArguments(wav);
    if (plan.way == Way::None)
        return args << target;

    const double start = job.inTimeMs / 1000.0;
    const double end = job.outTimeMs / 1000.0;
    // Packets of an MPEG-PS carry no presentation time but where one begins a frame; copied
    // without one, a player places the picture by its decoding time.
    QStringList picture{"-fflags", "+genpts"};
    QStringList tail;
    switch (plan.way) {
    case Way::None:
        break;
    case Way::FromFileStart: {
        // The picture is read alone: keep the file's start. Both inputs get the offset (the
        // sound's is later by the start), and the output offset takes it off again.
        const QString soundOffset = job.inTimeMs > 0 ? milliseconds(job.inTimeMs + 1000) : "1";
        args = FFMPEG_Strategy::fileStartOffset(soundOffset) + args;
        picture << FFMPEG_Strategy::fileStartOffset("1") << "-to"
                << milliseconds(job.outTimeMs + 1000);
        tail << "-output_ts_offset"
             << "-1";
        break;
    }
    case Way::Copy:
    case Way::Encode: {
        // An encoded picture starts at the range's start: ffmpeg decodes from the keyframe and
        // drops the frames before the output's start.
        const double origin = plan.way == Way::Encode ? start : plan.origin;
        if (plan.from == start && origin == start) {
            picture << "-ss" << milliseconds(job.inTimeMs) << "-to" << milliseconds(job.outTimeMs);
        } else {
            // Timestamps count from the origin, and the picture runs to the range's end.
            picture << "-ss" << FFMPEG_Strategy::secondsText(plan.from) << "-t"
                    << FFMPEG_Strategy::secondsText(end - origin);
            if (plan.from != origin)
                picture << "-itsoffset" << FFMPEG_Strategy::secondsText(plan.from - origin);
        }
        // A copy starts at its keyframe, and as much silence leads the sound in.
        if (const qint64 lead = qRound64((start - origin) * stemRate); lead > 0)
            tail << "-af" << QString("adelay=delays=%1S:all=1").arg(lead);
        break;
    }
    }
    // A picture encoded for an earlier stem is taken from that stem's file, where it starts
    // with the range as the sound does.
    const bool encode = plan.way == Way::Encode && plan.encoded.isEmpty();
    if (plan.way == Way::Encode && !encode)
        args << FFMPEG_Strategy::inputArguments(plan.encoded);
    else
        args << picture << FFMPEG_Strategy::inputArguments(QString::fromStdString(job.getUrl()));
    args << "-map"
         << "0:a:0"
         << "-map"
         << "1:v:0";
    if (plan.way == Way::Encode)
        args << encoderArguments(QString::fromStdString(job.outSuffix), !encode);
    else
        args << "-c:v"
             << "copy";
    args << "-pix_fmt"
         << "yuv420p" << tail << target;
    return args;
}

bool StemPicture::fallBack(Plan &plan)
{
    if (plan.way != Way::Encode)
        return false;
    if (!plan.encoded.isEmpty())
        plan.encoded.clear();
    else
        plan.way = Way::Copy;
    return true;
}
