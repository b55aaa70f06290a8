#include "SR_VideoOutput.h"

#include "SR_ESRGAN_ncnn_Strategy.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
struct Encoding
{
    QStringList arguments;
    int maxSide;
};

// The frames are JPEG files, which stop at 65500 pixels a side.
constexpr int jpegMaxSide = 65500;

Encoding encodingFor(const QString &suffix)
{
    const QString extension = suffix.toLower();
    // ffmpeg's own choice, MPEG-1 video, stops at 4095 pixels and takes few rates.
    if (extension == "mpg" || extension == "mpeg")
        return {{"-c:v", "mpeg2video"}, 16383};
    // Named explicitly: from the extension ffmpeg picks its SVCD muxer.
    if (extension == "vob")
        return {{"-c:v", "mpeg2video", "-f", "vob"}, 16383};
    // H.264 in AVI has no place for the reordering of B-frames: AVI keeps MPEG-4 part 2.
    if (extension == "avi")
        return {{"-c:v", "mpeg4"}, 8191};
    if (extension == "webm")
        return {{"-c:v", "libvpx-vp9"}, 16384};
    if (extension == "flv")
        return {{"-c:v", "flv"}, jpegMaxSide};
    if (extension == "wmv" || extension == "asf")
        return {{"-c:v", "msmpeg4"}, jpegMaxSide};
    if (extension == "ogg" || extension == "ogv")
        return {{"-c:v", "libtheora"}, jpegMaxSide};
    // mp4, m4v, mov, mkv, nut and the transport streams (where ffmpeg's MPEG-2 default would
    // shift rates that MPEG does not have).
    return {{"-c:v", "libx264"}, 16384};
}

bool isProgramStream(const QString &suffix)
{
    const QString extension = suffix.toLower();
    return extension == "mpg" || extension == "mpeg" || extension == "vob";
}

} // namespace

QStringList SR_VideoOutput::videoArguments(const QString &suffix)
{
    return encodingFor(suffix).arguments;
}

int SR_VideoOutput::maxSide(const QString &suffix)
{
    return encodingFor(suffix).maxSide;
}

QString SR_VideoOutput::frameRateFor(const QString &suffix, const QString &rate)
{
    const double value = SR_ESRGAN_ncnn_Strategy::frameRateValue(rate);
    if (!isProgramStream(suffix) || value <= 0)
        return rate;
    static const QStringList mpegRates{"24000/1001", "24", "25",         "30000/1001",
                                       "30",         "50", "60000/1001", "60"};
    QString nearest = mpegRates.first();
    for (const QString &candidate : mpegRates) {
        if (std::abs(SR_ESRGAN_ncnn_Strategy::frameRateValue(candidate) - value) <
            std::abs(SR_ESRGAN_ncnn_Strategy::frameRateValue(nearest) - value))
            nearest = candidate;
    }
    return nearest;
}

QString SR_VideoOutput::sizeProblem(const QString &suffix, const QSize &frame, int scale)
{
    const auto even = [](qint64 side) {
        return int(std::min<qint64>((side + 1) / 2 * 2, INT_MAX));
    };
    const QSize picture(even(qint64(frame.width()) * scale), even(qint64(frame.height()) * scale));
    const int limit = maxSide(suffix);
    if (picture.width() <= limit && picture.height() <= limit)
        return {};
    return tr("放大后的画面 %1x%2 超出了 .%3 文件能写入的最大尺寸 %4x%4")
        .arg(picture.width())
        .arg(picture.height())
        .arg(suffix.toLower())
        .arg(limit);
}
