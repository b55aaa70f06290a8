/*
 * Turns ffmpeg's printed description of a video into an SR_VideoSource and answers questions about
 * the picture it found. fromDescription takes the picture and sound streams that MediaDescription
 * picks out, converts the printed frame rate to an exact one through exactFrameRate, and infers a
 * full range for yuvj formats. The remaining methods work only from the stored fields: the matrix
 * to decode with, whether samples are deep, and the size and pixel shape as shown after a turn.
 * They give meaningful answers only once fromDescription has filled the fields.
 */
#include "SR_VideoSource.h"

#include "MediaDescription.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Rates above this are taken for a misreading.
constexpr double maxFrameRate = 240.0;
} // namespace

QString SR_VideoSource::exactFrameRate(const QString &printedRate)
{
    bool ok = false;
    const double rate = printedRate.toDouble(&ok);
    if (!ok || rate <= 0)
        return {};
    // A rate within 0.005 of a whole number becomes that integer, so "30.001" gives "30".
    if (std::abs(rate - std::round(rate)) < 0.005)
        return QString::number(std::llround(rate));
    // ffmpeg prints NTSC rates rounded to two decimals (29.97, 23.98, 59.94).
    const double ntscBase = std::round(rate * 1.001);
    if (std::abs(ntscBase * 1000.0 / 1001.0 - rate) < 0.006)
        return QString("%1/1001").arg(std::llround(ntscBase) * 1000);
    return printedRate;
}

SR_VideoSource SR_VideoSource::fromDescription(const QString &description)
{
    SR_VideoSource source;
    const MediaDescription described = MediaDescription::read(description);
    if (const MediaDescription::Stream *picture = described.picture()) {
        source.streamIndex = picture->index;
        // "fps" is the stream's average rate; "tbr" is only a guess, taken when there is none.
        for (const QString &rate : {picture->frameRate, picture->baseRate}) {
            const double value = rate.toDouble();
            if (source.frameRate.isEmpty() && value > 0 && value <= maxFrameRate)
                source.frameRate = exactFrameRate(rate);
        }
        source.size = picture->size;
        // A zero or missing aspect leaves the 1:1 default in place.
        if (picture->pixelAspectNum > 0) {
            source.pixelAspectNum = picture->pixelAspectNum;
            source.pixelAspectDen = picture->pixelAspectDen;
        }
        source.pixelFormat = picture->pixelFormat;
        source.range = picture->range;
        // yuvj formats carry full-range samples, so a range the stream does not state is taken as
        // "pc".
        if (source.pixelFormat.startsWith("yuvj") && source.range.isEmpty())
            source.range = "pc";
        source.matrix = picture->matrix;
        source.primaries = picture->primaries;
        source.transfer = picture->transfer;
        source.interlaced = picture->interlaced();
        source.rotation = picture->rotation;
        source.rotationFromTag = picture->rotationFromTag;
    }
    if (const MediaDescription::Stream *sound = described.sound()) {
        source.audioCodec = sound->codec;
        source.audioRate = sound->sampleRate;
    }
    return source;
}

QString SR_VideoSource::decodingMatrix() const
{
    if (matrix == "bt709")
        return "bt709";
    if (matrix == "bt470bg" || matrix == "smpte170m")
        return "bt601";
    if (matrix == "bt2020nc")
        return "bt2020";
    // Other or missing tags fall back on size: 1920x1080 and a portrait 720x1280 both give
    // "bt709", while 720x576 gives "bt601".
    return untaggedMatrix(size);
}

QString SR_VideoSource::untaggedMatrix(const QSize &size)
{
    return size.width() >= 1280 || size.height() >= 720 ? "bt709" : "bt601";
}

bool SR_VideoSource::fullRange() const
{
    return range == "pc";
}

bool SR_VideoSource::deep() const
{
    // "yuv420p10le" matches through "p10le" and "yuv444p16be" through "p16be"; "yuv420p" has no
    // digits after its last p and does not match.
    static const QRegularExpression deepFormat(QStringLiteral("p(9|1\\d)(le|be)?$"));
    return deepFormat.match(pixelFormat).hasMatch();
}

bool SR_VideoSource::quarterTurned() const
{
    return rotation == 90 || rotation == 270;
}

QSize SR_VideoSource::shownSize() const
{
    return quarterTurned() ? size.transposed() : size;
}

int SR_VideoSource::shownAspectNum() const
{
    // A quarter turn swaps the ratio as well as the size: 1440x1080 with 4:3 pixels is shown as
    // 1080x1440 with 3:4 pixels.
    return quarterTurned() ? pixelAspectDen : pixelAspectNum;
}

int SR_VideoSource::shownAspectDen() const
{
    return quarterTurned() ? pixelAspectNum : pixelAspectDen;
}
