/*
 * Parses the text ffmpeg prints when it opens its inputs into a MediaDescription. read walks the
 * lines: it takes the reader from the "Input #0" line, makes one Stream per "Stream #0:n" line,
 * and hands each deeper-indented line under that stream to readStreamDetail. Stream text is cut
 * into fields by topLevelFields. Video streams then go through readPicture and readPictureDetails,
 * and audio streams are scanned for a sample rate. Parsing stops where the output section begins;
 * the query methods then search the finished list, and the three option functions rename printed
 * colour names.
 */
#include "MediaDescription.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {
// Splits at ", " outside parentheses and brackets: "yuv422p10le(tv, bt709, top coded first
// (swapped)), 720x576 [SAR 1:1 DAR 5:4]" gives two fields.
QStringList topLevelFields(const QString &text)
{
    QStringList fields;
    // Counts open brackets of either kind. A closing bracket at depth 0 is ignored, so depth never
    // goes below 0.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0 && i + 1 < text.size() && text.at(i + 1) == ' ') {
            // Only a comma followed by a space, outside brackets, separates fields: "1,2" stays
            // whole. The next field starts at i + 2, which drops both separator characters.
            fields << text.mid(start, i - start);
            start = i + 2;
        }
    }
    // The text after the last separator is always added, so empty input gives one empty field.
    fields << text.mid(start);
    return fields;
}

QString known(const QString &name)
{
    // "unknown" and "reserved" become empty, so they read the same as a name that was never told.
    return name == "unknown" || name == "reserved" ? QString() : name;
}

// ffmpeg prints "30k" for 30000.
QString rateText(const QRegularExpressionMatch &match)
{
    // Group 2 is the optional "k". "29.97" is returned as printed; "90k" becomes 90 * 1000,
    // printed with 12 significant digits so 90000 comes out as "90000" rather than in exponent
    // form.
    if (match.captured(2).isEmpty())
        return match.captured(1);
    return QString::number(match.captured(1).toDouble() * 1000.0, 'g', 12);
}

int clockwise(double degrees)
{
    // Rounds to whole degrees and folds the result into 0..359. C++ % keeps the sign, so -450
    // gives -90 here, and the next line turns that into 270.
    const int whole = int(std::lround(degrees)) % 360;
    return whole < 0 ? whole + 360 : whole;
}

// The details after the pixel format: "10 bpc", range, colour names, field order and, when
// ffmpeg is verbose, the chroma location.
void readPictureDetails(const QString &details, MediaDescription::Stream &stream)
{
    static const QRegularExpression bitsPerSample(QStringLiteral("^\\d+ bpc$"));
    static const QStringList chromaLocations{"left", "center",     "topleft",
                                             "top",  "bottomleft", "bottom"};
    // For "tv, bt709, progressive": "tv" sets the range, "bt709" sets all three colour names, and
    // "progressive" sets the field order. "10 bpc" and chroma locations such as "left" are
    // skipped.
    for (const QString &detail : topLevelFields(details)) {
        if (detail == "tv" || detail == "pc") {
            stream.range = detail;
        } else if (detail == "progressive" || detail.contains(" first")) {
            stream.fieldOrder = detail;
        } else if (detail.contains('/')) {
            // The order is matrix/primaries/transfer. A missing part comes back empty from
            // value().
            const QStringList names = detail.split('/');
            stream.matrix = known(names.value(0));
            stream.primaries = known(names.value(1));
            stream.transfer = known(names.value(2));
        } else if (!bitsPerSample.match(detail).hasMatch() && !chromaLocations.contains(detail)) {
            // One name stands for all three.
            stream.matrix = stream.primaries = stream.transfer = known(detail);
        }
    }
}

// "h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, progressive), 1920x1080 [SAR 1:1 DAR
// 16:9], 631 kb/s, SAR 4:3 DAR 64:27, 29.97 fps, 29.97 tbr, 30k tbn (default)"
void readPicture(const QString &text, MediaDescription::Stream &stream)
{
    static const QRegularExpression pixelFormat(QStringLiteral("^([0-9a-z_]+)(?:\\((.*)\\))?$"));
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)\\b"));
    static const QRegularExpression streamAspect(QStringLiteral("\\[SAR (\\d+):(\\d+) DAR"));
    static const QRegularExpression containerAspect(QStringLiteral("^SAR (\\d+):(\\d+) DAR"));
    static const QRegularExpression rate(QStringLiteral("^(\\d+(?:\\.\\d+)?)(k?) (fps|tbr)\\b"));
    // Field 0 is the codec and is skipped. The pixel format is taken only from field 1, and only
    // after the size, aspect and rate tests have all failed for it.
    const QStringList fields = topLevelFields(text);
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        QRegularExpressionMatch match;
        // "1920x1080 [SAR 1:1 DAR 16:9]" sets the size and, if no aspect is set yet, 1:1. A later
        // container "SAR 4:3 DAR 64:27" field overwrites that aspect.
        if ((match = size.match(field)).hasMatch()) {
            stream.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
            const QRegularExpressionMatch aspect = streamAspect.match(field);
            if (aspect.hasMatch() && stream.pixelAspectNum == 0) {
                stream.pixelAspectNum = aspect.captured(1).toInt();
                stream.pixelAspectDen = aspect.captured(2).toInt();
            }
        } else if ((match = containerAspect.match(field)).hasMatch()) {
            // Printed after the stream's own when the container states another.
            stream.pixelAspectNum = match.captured(1).toInt();
            stream.pixelAspectDen = match.captured(2).toInt();
        } else if ((match = rate.match(field)).hasMatch()) {
            (match.captured(3) == "fps" ? stream.frameRate : stream.baseRate) = rateText(match);
        } else if (i == 1 && (match = pixelFormat.match(field)).hasMatch()) {
            stream.pixelFormat = match.captured(1);
            readPictureDetails(match.captured(2), stream);
        }
    }
    // A zero or negative part, as in "SAR 0:1", sets both to 0, the value that means not told.
    if (stream.pixelAspectNum <= 0 || stream.pixelAspectDen <= 0)
        stream.pixelAspectNum = stream.pixelAspectDen = 0;
}

// The lines under a stream: its metadata and side data.
void readStreamDetail(const QString &line, MediaDescription::Stream &stream, bool &fromMatrix)
{
    static const QRegularExpression matrix(
        QStringLiteral("displaymatrix: rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    // Matroska writes tag names in capitals.
    static const QRegularExpression tag(
        QStringLiteral("^\\s*rotate\\s*: (-?\\d+(?:\\.\\d+)?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The display matrix wins over a rotate tag in either order. A matrix seen first sets
    // fromMatrix, which blocks later tags; a matrix seen after a tag overwrites it. For example,
    // "rotation of -90.00 degrees" gives a clockwise 90.
    QRegularExpressionMatch match = matrix.match(line);
    if (match.hasMatch()) {
        // The matrix's angle is counter-clockwise.
        stream.rotation = clockwise(-match.captured(1).toDouble());
        stream.rotationFromTag = false;
        fromMatrix = true;
    } else if (!fromMatrix && (match = tag.match(line)).hasMatch()) {
        stream.rotation = clockwise(match.captured(1).toDouble());
        // A "rotate: 0" tag leaves rotationFromTag false.
        stream.rotationFromTag = stream.rotation != 0;
    }
}
} // namespace

bool MediaDescription::Stream::interlaced() const
{
    // "top first" and "top coded first (swapped)" count as interlaced; "progressive" and an empty
    // field order do not.
    return fieldOrder.contains(QLatin1String(" first"));
}

MediaDescription MediaDescription::read(const QString &text)
{
    static const QRegularExpression inputLine(QStringLiteral("^Input #0, (.+), from "));
    // For "  Stream #0:1[0x2](und): Audio: aac (LC), 48000 Hz, stereo", group 1 is the two-space
    // indent, group 2 the input "0", group 3 the stream "1", group 4 "Audio", and group 5 the rest
    // starting at "aac".
    static const QRegularExpression streamLine(
        QStringLiteral("^(\\s*)Stream #(\\d+):(\\d+)[^:]*: ([A-Za-z]+): (.*)$"));
    static const QRegularExpression sampleRate(QStringLiteral("^(\\d+) Hz\\b"));
    static const QRegularExpression codecEnd(QStringLiteral("[ ,]"));

    MediaDescription description;
    qsizetype current = -1; // the stream whose detail lines follow
    // The leading spaces of the current stream line; its detail lines must be indented deeper than
    // this.
    qsizetype indent = 0;
    bool fromMatrix = false;
    for (QString line : text.split('\n')) {
        // Chopping a trailing '\r' lets CRLF text parse like LF text.
        if (line.endsWith('\r'))
            line.chop(1);
        // What follows describes the outputs.
        if (line.startsWith(QLatin1String("Output #")) ||
            line.startsWith(QLatin1String("Stream mapping:")))
            break;
        if (const QRegularExpressionMatch match = inputLine.match(line); match.hasMatch()) {
            description.reader = match.captured(1);
            continue;
        }
        const QRegularExpressionMatch match = streamLine.match(line);
        if (!match.hasMatch()) {
            // A non-blank line indented deeper than the stream line is one of its details. A blank
            // line, or one at the stream's indent or less, ends the details, so later lines are
            // not read into that stream.
            if (current >= 0) {
                qsizetype lead = 0;
                while (lead < line.size() && line.at(lead) == ' ')
                    ++lead;
                if (lead > indent && lead < line.size())
                    readStreamDetail(line, description.streams[current], fromMatrix);
                else
                    current = -1;
            }
            continue;
        }
        // A stream line always ends the previous stream's details, even when this stream is
        // skipped.
        current = -1;
        // Streams of inputs other than #0 are skipped.
        if (match.captured(2) != "0")
            continue;
        Stream stream;
        stream.index = match.captured(3).toInt();
        stream.type = match.captured(4);
        const QString rest = match.captured(5);
        // The codec is the text up to the first space or comma: "h264 (High) (avc1 / 0x31637661)"
        // gives "h264".
        stream.codec = rest.section(codecEnd, 0, 0);
        stream.attachedPicture = rest.contains(QLatin1String("(attached pic)"));
        if (stream.type == QLatin1String("Video")) {
            readPicture(rest, stream);
        } else if (stream.type == QLatin1String("Audio")) {
            for (const QString &field : topLevelFields(rest)) {
                const QRegularExpressionMatch rate = sampleRate.match(field);
                if (rate.hasMatch())
                    stream.sampleRate = rate.captured(1).toInt();
            }
        }
        description.streams << stream;
        current = description.streams.size() - 1;
        indent = match.captured(1).size();
        // Reset for each stream, so only this stream's own display matrix can block its rotate
        // tag.
        fromMatrix = false;
    }
    return description;
}

const MediaDescription::Stream *MediaDescription::picture() const
{
    // Returns a pointer into streams; covers are skipped, so a video stream after a cover can be
    // returned.
    for (const Stream &stream : streams) {
        if (stream.type == QLatin1String("Video") && !stream.attachedPicture)
            return &stream;
    }
    return nullptr;
}

const MediaDescription::Stream *MediaDescription::sound() const
{
    for (const Stream &stream : streams) {
        if (stream.type == QLatin1String("Audio"))
            return &stream;
    }
    return nullptr;
}

bool MediaDescription::hasSamples() const
{
    // An audio stream printed without "Hz" keeps sample rate 0 and does not count.
    for (const Stream &stream : streams) {
        if (stream.type == QLatin1String("Audio") && stream.sampleRate > 0)
            return true;
    }
    return false;
}

bool MediaDescription::isStillPicture() const
{
    // Covers "image2" itself and readers such as "png_pipe".
    return reader == QLatin1String("image2") || reader.endsWith(QLatin1String("_pipe"));
}

// libavutil prints its own names (av_color_*_name); the options of libavcodec take other
// spellings for a few values.
QString MediaDescription::matrixOption(const QString &printed)
{
    // Only "gbr" is renamed, to "rgb"; every other name passes through unchanged.
    return printed == "gbr" ? QStringLiteral("rgb") : printed;
}

QString MediaDescription::primariesOption(const QString &printed)
{
    return printed;
}

QString MediaDescription::transferOption(const QString &printed)
{
    // "bt470m" becomes "gamma22" and "bt470bg" becomes "gamma28"; other names pass through
    // unchanged.
    if (printed == "bt470m")
        return QStringLiteral("gamma22");
    if (printed == "bt470bg")
        return QStringLiteral("gamma28");
    return printed;
}
