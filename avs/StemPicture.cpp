#include "StemPicture.h"

#include "AVS_Task.h"
#include "FFMPEG_Strategy.h"
#include "OutputFormat.h"
#include "SR_VideoOutput.h"

#include <QtGlobal>

#include <algorithm>

namespace {
constexpr int stemRate = 44100;
// The MP3 encoder's delay (LAME's with the decoder's): its first packet starts that much before
// the sound.
constexpr int aviMp3Delay = 1105;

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

// The encoder that upscaled videos of this extension get, with its options and its own
// constant-quality setting, and apart from them the muxer options (format, tag) where ffmpeg's
// guess is a poor one.
struct Encoding
{
    QStringList encoder;
    QStringList muxer;
};

Encoding encodingFor(const QString &extension)
{
    const QStringList args = SR_VideoOutput::videoArguments(extension);
    Encoding encoding;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const bool muxer = args[i] == "-f" || args[i].startsWith("-tag");
        (muxer ? encoding.muxer : encoding.encoder) << args[i] << args[i + 1];
    }
    encoding.encoder += qualityFor(encoding.encoder.value(encoding.encoder.indexOf("-c:v") + 1));
    return encoding;
}

bool outputIs(const AVS_Task &job, const char *extension)
{
    return QString::fromStdString(job.outSuffix).toLower() == QLatin1String(extension);
}

bool avi(const AVS_Task &job)
{
    return outputIs(job, "avi");
}

bool keepsPicture(const AVS_Task &job)
{
    return job.mediaType == TaskMediaType::Video && OutputFormat::keepsPicture(job.outSuffix);
}

// The file time at the start of the stem's picture: the frame showing at the range's start
// (the range's start where that is not known), so that the frames keep their places on a frame
// grid counted from the stem's start (slots in AVI and Ogg; elsewhere times rounded to
// milliseconds stay in order); in AVI and Ogg, which cannot start the sound later, a copy's
// keyframe; from the file's start, the file's start.
double pictureOrigin(const AVS_Task &job, const StemPicture::Plan &plan)
{
    const double before = plan.frameBefore >= 0 ? plan.frameBefore : job.inTimeMs / 1000.0;
    if (plan.way == StemPicture::Way::Encode)
        return before;
    return OutputFormat::holdsLateSound(job.outSuffix) && !plan.fromFileStart ? before
                                                                              : plan.origin;
}

// Where the times of the plan's picture count from: the stem's picture's origin; for an
// encoded picture the keyframe, so that its frames keep their places on the encoder's grid.
double encodedOrigin(const AVS_Task &job, const StemPicture::Plan &plan)
{
    if (plan.way != StemPicture::Way::Encode)
        return pictureOrigin(job, plan);
    const double start = job.inTimeMs / 1000.0;
    return plan.keyframe >= 0 && plan.keyframe < start ? plan.keyframe : start;
}

// How much of an encoded picture comes before the stem's: its frames from the keyframe on.
double encodedLead(const AVS_Task &job, const StemPicture::Plan &plan)
{
    return pictureOrigin(job, plan) - encodedOrigin(job, plan);
}

// The source's picture as the plan reads it: from the seek at `from`, with times that count
// from the plan's origin (an encoded picture's from its keyframe), up to the range's end.
QStringList pictureInput(const AVS_Task &job, const StemPicture::Plan &plan)
{
    // Packets of an MPEG-PS carry no presentation time but where one begins a frame; copied
    // without one, a player places the picture by its decoding time. Made up where frames come
    // out of order (B-frames), they move the file's start, and the picture with it.
    QStringList picture;
    if (!plan.reordered)
        picture << "-fflags"
                << "+genpts";
    const double start = job.inTimeMs / 1000.0;
    const double end = job.outTimeMs / 1000.0;
    if (plan.fromFileStart) {
        picture << FFMPEG_Strategy::fileStartOffset("1") << "-to"
                << milliseconds(job.outTimeMs + 1000);
    } else {
        const double origin = encodedOrigin(job, plan);
        if (plan.from == start && origin == start) {
            picture << "-ss" << milliseconds(job.inTimeMs) << "-to" << milliseconds(job.outTimeMs);
        } else {
            // Timestamps count from the origin, and the picture runs to the range's end.
            picture << "-ss" << FFMPEG_Strategy::secondsText(plan.from) << "-t"
                    << FFMPEG_Strategy::secondsText(end - origin);
            if (plan.from != origin)
                picture << "-itsoffset" << FFMPEG_Strategy::secondsText(plan.from - origin);
        }
    }
    return picture + FFMPEG_Strategy::inputArguments(QString::fromStdString(job.getUrl()));
}
} // namespace

StemPicture::Plan StemPicture::plan(const AVS_Task &job, const std::function<bool()> &stop)
{
    if (!keepsPicture(job))
        return {};
    if (job.inTimeMs <= 0)
        return plan(job, PictureSeek::Seek{0, 0});
    const QString source = QString::fromStdString(job.getUrl());
    // A seek that lands close enough before the start is taken as it is: only a search for a
    // later keyframe can save the encoding.
    const double start = job.inTimeMs / 1000.0;
    const PictureSeek::Seek seek = PictureSeek::seekPoint(source, start, shownLead, stop);
    Plan planned = plan(job, seek);
    if (planned.keyframe >= 0)
        planned.frameBefore = PictureSeek::frameAt(source, seek, start, stop);
    return planned;
}

StemPicture::Plan StemPicture::plan(const AVS_Task &job, const PictureSeek::Seek &seek)
{
    if (!keepsPicture(job))
        return {};
    if (job.inTimeMs <= 0) {
        Plan fromStart;
        fromStart.way = Way::Copy;
        fromStart.fromFileStart = true;
        return fromStart;
    }
    const double start = job.inTimeMs / 1000.0;
    Plan copy;
    copy.way = Way::Copy;
    copy.from = seek.from;
    copy.origin = start;
    // No picture found before the range's start (it starts later, or nothing was found): the
    // copy from the range's start takes what there is.
    if (seek.picture < 0 || seek.picture > start - PictureSeek::tolerance)
        return copy;
    copy.keyframe = seek.picture;
    copy.reordered = seek.reordered;
    // AVI places a copy by its decoding times: the keyframe's decoding time starts it, and
    // frames that come out of order show as much later there as in the source.
    if (!OutputFormat::holdsLateSound(job.outSuffix))
        copy.origin =
            avi(job) && seek.decode >= 0 ? std::min(seek.decode, seek.picture) : seek.picture;
    const bool hidden = OutputFormat::hidesEarlyPicture(job.outSuffix);
    if (start - seek.picture > (hidden ? hiddenLead : shownLead))
        copy.way = Way::Encode;
    return copy;
}

// NUT keeps every encoder's stream with its own time base, and its times as they are.
const char *StemPicture::encodedExtension = "nut";

bool StemPicture::needsEncoding(const Plan &plan)
{
    return plan.way == Way::Encode && plan.encoded.isEmpty();
}

QStringList StemPicture::encodingArguments(const AVS_Task &job, const Plan &plan,
                                           const QString &file)
{
    QStringList args = pictureInput(job, plan);
    const Encoding encoding = encodingFor(QString::fromStdString(job.outSuffix));
    args << "-map"
         << "0:v:0";
    // The frames before the range are decoded, not kept.
    if (const double before = encodedLead(job, plan); before > 0)
        args << "-vf" << QString("trim=start=%1").arg(FFMPEG_Strategy::secondsText(before - 1e-4));
    args << encoding.encoder << "-pix_fmt"
         << "yuv420p";
    // Read from the file's start, its times are file times once the input's offset is off.
    if (plan.fromFileStart)
        args << "-output_ts_offset"
             << "-1";
    args << "-avoid_negative_ts"
         << "disabled"
         << "-f" << encodedExtension << "-y" << file;
    return args;
}

QStringList StemPicture::arguments(const AVS_Task &job, const Plan &plan, const QString &wav,
                                   const QString &target)
{
    QStringList args = FFMPEG_Strategy::inputArguments(wav);
    if (plan.way == Way::None)
        return args << target;

    QStringList tail;
    const bool copy = plan.way == Way::Copy;
    if (copy && plan.fromFileStart) {
        // The picture is read alone: keep the file's start. Both inputs get the offset (the
        // sound's is later by the start), and the output offset takes it off again.
        const QString soundOffset = job.inTimeMs > 0 ? milliseconds(job.inTimeMs + 1000) : "1";
        args = FFMPEG_Strategy::fileStartOffset(soundOffset) + args;
        tail << "-output_ts_offset"
             << "-1";
    }
    // A sound encoder's delay starts its first packet early, and ffmpeg would move the picture
    // as much later, off the source's times: AVI keeps no times for its sound, and Matroska
    // keeps an early packet from the file's start as it is (moved, a picture that starts a
    // little after the file falls between the frames of a grid counted from the stem's start).
    if (avi(job) || (plan.fromFileStart && outputIs(job, "mkv")))
        tail << "-avoid_negative_ts"
             << "disabled";
    // A picture that starts before the range (a copy at its keyframe) has as much silence lead
    // the sound in.
    qint64 lead = std::max<qint64>(
        qRound64((job.inTimeMs / 1000.0 - pictureOrigin(job, plan)) * stemRate), 0);
    if (avi(job)) {
        // AVI keeps no times for its sound: players play the MP3 encoder's delay before it. The
        // delay comes out of the lead, or off the sound's first samples, and the first packet,
        // which starts that much early, moves nothing (the frames keep their slots).
        lead -= aviMp3Delay;
        tail << "-c:a"
             << "libmp3lame";
    }
    if (lead > 0)
        tail << "-af" << QString("adelay=delays=%1S:all=1").arg(lead);
    else if (lead < 0)
        tail << "-af" << QString("atrim=start_sample=%1").arg(-lead);
    QStringList muxer;
    if (plan.way == Way::Encode) {
        // The encoded picture's times count from its origin: they are taken as they are, less
        // the time from there to the range's start.
        args.prepend("-copyts");
        if (const double before = encodedLead(job, plan); before > 0)
            args << "-itsoffset" << FFMPEG_Strategy::secondsText(-before);
        args << FFMPEG_Strategy::inputArguments(plan.encoded);
        muxer = encodingFor(QString::fromStdString(job.outSuffix)).muxer;
    } else {
        args << pictureInput(job, plan);
    }
    args << "-map"
         << "0:a:0"
         << "-map"
         << "1:v:0"
         << "-c:v"
         << "copy" << muxer << "-pix_fmt"
         << "yuv420p" << tail << target;
    return args;
}

bool StemPicture::fallBack(Plan &plan)
{
    if (plan.way == Way::Encode) {
        plan.encodeRefused = true;
        plan.encoded.clear();
    } else if (plan.way == Way::Copy) {
        plan.copyRefused = true;
    }
    if (plan.way == Way::None || (plan.copyRefused && plan.encodeRefused))
        return false;
    plan.way = plan.way == Way::Encode ? Way::Copy : Way::Encode;
    return true;
}
