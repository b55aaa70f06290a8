#include "SR_VideoOutput.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
enum class PixelShape {
    Any,         // the stream or the container stores any pixel aspect
    MpegDisplay, // MPEG-2: only the display aspects 4:3, 16:9 and 2.21:1
    Square,      // nothing stores it
};

struct Encoder
{
    QStringList video; // empty: none
    int maxSide = 0;
    int minSide = 1;
    QString pixelFormat = "yuv420p";
};

struct Container
{
    QStringList video;
    int maxSide;
    Encoder deep; // for a deep picture (10 bits); none: the container gets 8 bits
    bool colour;  // the encoder stores the colour description
    PixelShape shape;
    QStringList sounds;   // codecs copied; empty: any but those in refused
    QString soundEncoder; // for any other sound
    QStringList refused{};
};

// The frames are JPEG files, which stop at 65500 pixels a side.
constexpr int jpegMaxSide = 65500;

const QStringList pcm{"pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le", "pcm_s32be",
                      "pcm_f32le", "pcm_f32be", "pcm_f64le", "pcm_f64be", "pcm_u8",    "pcm_s8"};
const QStringList wavPcm{"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le"};

// Platform players decode H.264 in 8 bits only; HEVC Main 10 is what they play in 10 bits. In
// MP4 and QuickTime files they want it tagged hvc1 (parameter sets in the header only). libx265
// takes 16 pixels a side at least and sides as large as the frames have, though not in every
// shape (8192x16 is refused, 8192x32 and 4096x16 are not): only a trial of the encoder tells.
// It prints its own chatter unless told not to. Its fast preset costs about what x264's
// default does.
Encoder hevc(const QStringList &container = {})
{
    return {QStringList{"-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error"} +
                container,
            jpegMaxSide, 16, "yuv420p10le"};
}
const QStringList hvc1{"-tag:v", "hvc1"};

Container containerFor(const QString &suffix)
{
    const QString extension = suffix.toLower();
    // ffmpeg's own choice, MPEG-1 video, stops at 4095 pixels and takes few rates. MPEG
    // program streams take MPEG audio and AC-3 (AAC only in a transport stream).
    if (extension == "mpg" || extension == "mpeg")
        return {{"-c:v", "mpeg2video"}, 16383, {}, true, PixelShape::MpegDisplay,
                {"mp2", "mp3", "ac3"},  "mp2"};
    // Named explicitly: from the extension ffmpeg picks its SVCD muxer. DVD sound is AC-3 or
    // MPEG audio.
    if (extension == "vob")
        return {{"-c:v", "mpeg2video", "-f", "vob"},
                16383,
                {},
                true,
                PixelShape::MpegDisplay,
                {"mp2", "ac3"},
                "ac3"};
    // H.264 in AVI has no place for the reordering of B-frames: AVI keeps MPEG-4 part 2.
    if (extension == "avi")
        return {{"-c:v", "mpeg4"},
                8191,
                {},
                false,
                PixelShape::Any,
                QStringList{"mp3", "mp2", "ac3"} + wavPcm,
                "libmp3lame"};
    if (extension == "webm") {
        // VP9 profile 2.
        const QStringList vp9{"-c:v", "libvpx-vp9"};
        return {vp9,      16384,           {vp9, 16384, 1, "yuv420p10le"},
                true,     PixelShape::Any, {"opus", "vorbis"},
                "libopus"};
    }
    if (extension == "flv")
        return {{"-c:v", "flv"}, jpegMaxSide, {}, false, PixelShape::Square, {"aac"}, "aac"};
    if (extension == "wmv" || extension == "asf")
        return {{"-c:v", "msmpeg4"},
                jpegMaxSide,
                {},
                false,
                PixelShape::Any,
                QStringList{"wmav1", "wmav2", "mp3"} + wavPcm,
                "wmav2"};
    if (extension == "ogg" || extension == "ogv")
        return {{"-c:v", "libtheora"},
                jpegMaxSide,
                {},
                false,
                PixelShape::Any,
                {"vorbis", "opus", "flac", "speex"},
                "libvorbis"};
    // The rest take H.264 (in transport streams ffmpeg's MPEG-2 default would shift rates
    // that MPEG does not have), and HEVC for a deep picture.
    const QStringList h264{"-c:v", "libx264"};
    if (extension == "mkv")
        return {h264, 16384, hevc(), true, PixelShape::Any, {}, {}};
    // NUT writes E-AC-3 under AC-3's tag.
    if (extension == "nut")
        return {h264, 16384, hevc(), true, PixelShape::Any, {}, "ac3", {"eac3"}};
    if (extension == "ts" || extension == "m2ts" || extension == "mts")
        return {h264, 16384,           hevc(),
                true, PixelShape::Any, {"aac", "mp3", "mp2", "ac3", "eac3", "opus"},
                "aac"};
    // The iPod muxer behind .m4v writes AAC and AC-3 only, and no HEVC: the MP4 muxer does.
    if (extension == "m4v") {
        const Encoder hevcInMp4 = hevc(hvc1 + QStringList{"-f", "mp4"});
        return {h264, 16384, hevcInMp4, true, PixelShape::Any, {"aac", "ac3"}, "aac"};
    }
    if (extension == "mov")
        return {h264, 16384,           hevc(hvc1),
                true, PixelShape::Any, QStringList{"aac", "mp3", "ac3", "eac3", "alac"} + pcm,
                "aac"};
    // mp4, and whatever else is asked for.
    return {h264, 16384, hevc(hvc1), true, PixelShape::Any, {"aac", "mp3", "ac3", "eac3", "alac"},
            "aac"};
}

// The encoder a picture gets: the container's deep one for a deep picture, where it has one.
Encoder encoderFor(const QString &suffix, bool deep)
{
    const Container container = containerFor(suffix);
    if (deep && !container.deep.video.isEmpty())
        return container.deep;
    return {container.video, container.maxSide};
}

bool isProgramStream(const QString &suffix)
{
    const QString extension = suffix.toLower();
    return extension == "mpg" || extension == "mpeg" || extension == "vob";
}

} // namespace

bool SR_VideoOutput::deepPicture(bool deepSamples, const QString &transfer)
{
    return deepSamples || transfer == "smpte2084" || transfer == "arib-std-b67";
}

QStringList SR_VideoOutput::videoArguments(const QString &suffix, bool deep)
{
    return encoderFor(suffix, deep).video;
}

int SR_VideoOutput::maxSide(const QString &suffix, bool deep)
{
    return encoderFor(suffix, deep).maxSide;
}

int SR_VideoOutput::minSide(const QString &suffix, bool deep)
{
    return encoderFor(suffix, deep).minSide;
}

double SR_VideoOutput::frameRateValue(const QString &rate)
{
    const QStringList parts = rate.split('/');
    bool ok = false;
    const double numerator = parts.value(0).toDouble(&ok);
    if (!ok || parts.size() > 2)
        return 0;
    if (parts.size() == 1)
        return numerator;
    const double denominator = parts.at(1).toDouble(&ok);
    return ok && denominator > 0 ? numerator / denominator : 0;
}

QString SR_VideoOutput::frameRateFor(const QString &suffix, const QString &rate)
{
    const double value = frameRateValue(rate);
    if (!isProgramStream(suffix) || value <= 0)
        return rate;
    static const QStringList mpegRates{"24000/1001", "24", "25",         "30000/1001",
                                       "30",         "50", "60000/1001", "60"};
    QString nearest = mpegRates.first();
    for (const QString &candidate : mpegRates) {
        if (std::abs(frameRateValue(candidate) - value) < std::abs(frameRateValue(nearest) - value))
            nearest = candidate;
    }
    return nearest;
}

bool SR_VideoOutput::keepsPixelAspect(const QString &suffix, const QSize &picture, int num, int den)
{
    if (num == den)
        return true;
    switch (containerFor(suffix).shape) {
    case PixelShape::Any:
        return true;
    case PixelShape::Square:
        return false;
    case PixelShape::MpegDisplay:
        break;
    }
    if (picture.height() <= 0 || den <= 0)
        return false;
    const double display = double(picture.width()) * num / (double(picture.height()) * den);
    for (const double named : {4.0 / 3.0, 16.0 / 9.0, 2.21})
        if (std::abs(display / named - 1.0) < 0.01)
            return true;
    return false;
}

QSize SR_VideoOutput::writtenSize(const QString &suffix, const QSize &frame, int scale, int num,
                                  int den)
{
    const auto even = [](qint64 side) {
        return int(std::min<qint64>((side + 1) / 2 * 2, INT_MAX));
    };
    qint64 width = qint64(frame.width()) * scale;
    qint64 height = qint64(frame.height()) * scale;
    // Square pixels: the longer side of a pixel sets the grid, so no detail is lost.
    if (num > 0 && den > 0 && !keepsPixelAspect(suffix, QSize(int(width), int(height)), num, den)) {
        if (num > den)
            width = std::llround(double(width) * num / den);
        else
            height = std::llround(double(height) * den / num);
    }
    return {even(width), even(height)};
}

QSize SR_VideoOutput::writtenSize(const QString &suffix, const SR_VideoSource &source, int scale,
                                  const QSize &frames)
{
    return writtenSize(suffix, frames.isValid() ? frames : source.shownSize(), scale,
                       source.shownAspectNum(), source.shownAspectDen());
}

QString SR_VideoOutput::sourceProblem(
    const QString &suffix, const SR_VideoSource &source, int scale, bool deep,
    const std::function<EncoderTrial::Answer(const QSize &)> &encoder, const QSize &frames)
{
    return sizeProblem(suffix, frames.isValid() ? frames : source.shownSize(), scale,
                       source.shownAspectNum(), source.shownAspectDen(), deep, encoder);
}

QString
SR_VideoOutput::sizeProblem(const QString &suffix, const QSize &frame, int scale, int num, int den,
                            bool deep,
                            const std::function<EncoderTrial::Answer(const QSize &)> &encoder)
{
    const QSize picture = writtenSize(suffix, frame, scale, num, den);
    const int limit = maxSide(suffix, deep);
    const int least = minSide(suffix, deep);
    if (picture.width() > limit || picture.height() > limit)
        return tr("放大后的画面 %1x%2 超出了 .%3 文件能写入的最大尺寸 %4x%4")
            .arg(picture.width())
            .arg(picture.height())
            .arg(suffix.toLower())
            .arg(limit);
    if (picture.width() < least || picture.height() < least)
        return tr("放大后的画面 %1x%2 小于 .%3 文件能写入的最小尺寸 %4x%4")
            .arg(picture.width())
            .arg(picture.height())
            .arg(suffix.toLower())
            .arg(least);
    if (encoder && encoder(picture) == EncoderTrial::Answer::Refuses)
        return tr("放大后的画面 %1x%2 是 .%3 文件的编码器不能写入的尺寸")
            .arg(picture.width())
            .arg(picture.height())
            .arg(suffix.toLower());
    return {};
}

EncoderTrial SR_VideoOutput::encoderTrial(const QString &program, const QString &suffix, bool deep)
{
    const Encoder encoder = encoderFor(suffix, deep);
    return {program, encoder.video, encoder.pixelFormat, suffix};
}

bool SR_VideoOutput::keepsColour(const QString &suffix)
{
    return containerFor(suffix).colour;
}

QString SR_VideoOutput::pixelFormat(const QString &suffix, bool deep)
{
    return encoderFor(suffix, deep).pixelFormat;
}

QString SR_VideoOutput::audioCodecFor(const QString &suffix, const QString &sourceCodec,
                                      int sampleRate)
{
    const Container container = containerFor(suffix);
    if (container.sounds.isEmpty() ? !container.refused.contains(sourceCodec)
                                   : container.sounds.contains(sourceCodec))
        return "copy";
    // FLV's header names 11025, 22050 and 44100 Hz; MP3 at 48000 Hz is written as 44100.
    if (suffix.toLower() == "flv" && sourceCodec == "mp3" &&
        (sampleRate == 48000 || sampleRate == 44100 || sampleRate == 22050 || sampleRate == 11025))
        return "copy";
    return container.soundEncoder;
}
