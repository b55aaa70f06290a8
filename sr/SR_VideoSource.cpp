#include "SR_VideoSource.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {
// Rates above this are taken for a misreading.
constexpr double maxFrameRate = 240.0;

QString known(const QString &name)
{
    return name == "unknown" || name == "reserved" ? QString() : name;
}
} // namespace

QString SR_VideoSource::exactFrameRate(const QString &printedRate)
{
    bool ok = false;
    const double rate = printedRate.toDouble(&ok);
    if (!ok || rate <= 0)
        return {};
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
    static const QRegularExpression videoLine(QStringLiteral("Stream #[^\\n]*Video:[^\\n]*"));
    const QString line = videoLine.match(description).captured(0);

    // "fps" is the stream's average rate; "tbr" is only a guess, taken when there is none.
    static const QRegularExpression ratePattern(QStringLiteral("(\\d+(?:\\.\\d+)?)(k?) (fps|tbr)"));
    auto rates = ratePattern.globalMatch(line);
    while (rates.hasNext() && source.frameRate.isEmpty()) {
        const QRegularExpressionMatch match = rates.next();
        double value = match.captured(1).toDouble();
        if (!match.captured(2).isEmpty())
            value *= 1000.0;
        if (value > 0 && value <= maxFrameRate)
            source.frameRate = exactFrameRate(match.captured(2).isEmpty() ? match.captured(1)
                                                                          : QString::number(value));
    }

    // ", yuv420p10le(tv, bt2020nc/bt2020/smpte2084, top first), 1920x1080 [SAR 1:1 DAR 16:9]"
    static const QRegularExpression picturePattern(QStringLiteral(
        ", ([0-9a-z_]+)(?:\\(([^)]*)\\))?, (\\d+)x(\\d+)(?:,? \\[?SAR (\\d+):(\\d+))?"));
    const QRegularExpressionMatch picture = picturePattern.match(line);
    if (picture.hasMatch()) {
        source.pixelFormat = picture.captured(1);
        source.size = QSize(picture.captured(3).toInt(), picture.captured(4).toInt());
        const int num = picture.captured(5).toInt();
        const int den = picture.captured(6).toInt();
        if (num > 0 && den > 0) {
            source.pixelAspectNum = num;
            source.pixelAspectDen = den;
        }
        if (source.pixelFormat.startsWith("yuvj"))
            source.range = "pc";
        const QStringList details = picture.captured(2).split(", ", Qt::SkipEmptyParts);
        for (const QString &detail : details) {
            if (detail == "tv" || detail == "pc") {
                source.range = detail;
            } else if (detail.contains(" first")) {
                source.interlaced = true;
            } else if (detail != "progressive") {
                // One name for all three, or matrix/primaries/transfer.
                const QStringList names = detail.split('/');
                source.matrix = known(names.value(0));
                source.primaries = known(names.value(names.size() == 3 ? 1 : 0));
                source.transfer = known(names.value(names.size() == 3 ? 2 : 0));
            }
        }
    }

    static const QRegularExpression audioPattern(
        QStringLiteral("Stream #[^\\n]*Audio: ([A-Za-z0-9_]+)(?:[^\\n]*?, (\\d+) Hz)?"));
    const QRegularExpressionMatch audio = audioPattern.match(description);
    source.audioCodec = audio.captured(1);
    source.audioRate = audio.captured(2).toInt();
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
    static const QRegularExpression deepFormat(QStringLiteral("p(9|1\\d)(le|be)?$"));
    return deepFormat.match(pixelFormat).hasMatch();
}
