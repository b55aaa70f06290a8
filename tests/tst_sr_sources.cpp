/*
 * Qt Test data tables drive source videos, made with ffmpeg, through the upscaling engine. The
 * results are then checked against what players would show of the source: the stream description,
 * the shown aspect, flat colour patches, field handling and sound sync. Each `_data` slot declares
 * columns and rows, and the matching slot fetches one row, builds its input and runs an `SR_Task`
 * from `makeTask` through `run`. It then reads the output, which is always `name.<suffix>` in
 * `m_out`. Per-row inputs go under `m_work`, while sources shared between rows go under `m_root`
 * and are made only when absent. `sourceDescription` and `colourNames` also call
 * `SR_VideoSource::fromDescription`, the reader of ffmpeg's stream lines, directly.
 */
#include "FFMPEG_Strategy.h"
#include "MediaDescription.h"
#include "SR_ESRGAN_ncnn_Strategy.h"
#include "SR_Task.h"
#include "SR_VideoSource.h"
#include "SrEngineFixture.h"
#include "TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <array>
#include <cmath>

// Sources read as players show them, through the upscaling engine: colours and their names,
// pixel shapes, turns and field orders, and the description ffmpeg prints of them.
class TestSrSources : public QObject, private SrEngineFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls `initTestCase` once before every row of every slot, and `init` before each
    // single row, so `setUpModels` runs once and `setUpCase` runs per row.
    void initTestCase() { setUpModels(); }
    void init() { setUpCase(); }
    void colours_data();
    void colours();
    void shownAsTheSource_data();
    void shownAsTheSource();
    void colourNames_data();
    void colourNames();
    void displayAspect_data();
    void displayAspect();
    void interlaced_data();
    void interlaced();
    void sourceDescription_data();
    void sourceDescription();

private:
    // Keyed by the source's full path; the value is what `shownPatches` read from the source just
    // after it was made, so later rows naming the same file skip both the encode and the reading.
    QHash<QString, QList<QRgb>> m_colourSources; // made once, with the patches they show
};

void TestSrSources::colours_data()
{
    // `sourceName` is the file made under `m_root`, shared by every row that names it; `size`,
    // `matrix`, `range`, `pixelFormat` and `encoding` are handed to `makePatchVideo` to build it.
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("matrix"); // zimg's names
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("pixelFormat");
    // Extra ffmpeg output options for the source: codec plus any colour tags written into the
    // stream.
    QTest::addColumn<QStringList>("encoding");
    // Container of the result, which also picks its encoder and colour tagging.
    QTest::addColumn<QString>("suffix");
    // The result's codec, profile and tag, its pixel format and colour text, as ffmpeg shows them.
    QTest::addColumn<QString>("resultFormat");

    // Small picture so each row encodes and upscales quickly; the HD row widens it to 1280 to
    // cross the size that decides the untagged matrix.
    const QSize size(128, 32);
    const QStringList h264{"-c:v", "libx264"};
    // The full set of BT.709 tags, limited range, so the source states all three names and its
    // range.
    const QStringList bt709Tags{"-colorspace", "bt709", "-color_primaries", "bt709",
                                "-color_trc",  "bt709", "-color_range",     "tv"};
    const QStringList hevc{"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1"};
    const QStringList pqTags{"-colorspace", "bt2020nc",  "-color_primaries", "bt2020",
                             "-color_trc",  "smpte2084", "-color_range",     "tv"};
    const QStringList hlgTags{"-colorspace", "bt2020nc",     "-color_primaries", "bt2020",
                              "-color_trc",  "arib-std-b67", "-color_range",     "tv"};
    // Start of the video line ffmpeg prints for H.264 High in MP4; each row appends the pixel
    // format and colour text it expects.
    const QString h264Mp4 = "h264 (High) (avc1 / 0x31637661), ";
    QTest::newRow("BT.709 tagged")
        << "bt709.mkv" << size << "709"
        << "limited"
        << "yuv420p" << h264 + bt709Tags << "mp4" << h264Mp4 + "yuv420p(tv, bt709";
    // No colour tags at all, but 1280 wide: the row expects the result tagged bt709, as a player
    // would assume for a picture of that size.
    QTest::newRow("BT.709 untagged HD")
        << "hd.mkv" << QSize(1280, 16) << "709"
        << "limited"
        << "yuv420p" << h264 << "mp4" << h264Mp4 + "yuv420p(tv, bt709";
    // A full-range JPEG-style source: the result is expected back in limited range ("tv") and
    // tagged bt709, in MKV, whose line carries no codec tag.
    QTest::newRow("BT.709 full range")
        << "full.mkv" << size << "709"
        << "full"
        << "yuvj420p" << h264 + QStringList{"-colorspace", "bt709", "-color_range", "pc"} << "mkv"
        << "h264 (High), yuv420p(tv, bt709";
    // BT.601 tagged only by its matrix; the result must keep smpte170m.
    QTest::newRow("BT.601 tagged") << "bt601.mkv" << size << "170m"
                                   << "limited"
                                   << "yuv420p" << h264 + QStringList{"-colorspace", "smpte170m"}
                                   << "mp4" << h264Mp4 + "yuv420p(tv, smpte170m";
    // AVI keeps no colour description: players take a 512x128 picture for BT.601.
    QTest::newRow("BT.709 to avi") << "bt709.mkv" << size << "709"
                                   << "limited"
                                   << "yuv420p" << h264 + bt709Tags << "avi"
                                   << "mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p,";

    // Deep sources, as phones and cameras record them, come out in 10 bits where the container
    // holds them: HEVC Main 10 (tagged hvc1 in MP4 and QuickTime files), VP9 profile 2 in WebM.
    struct DeepSource
    {
        // Row name prefix; the loop appends " to " and the output suffix.
        QString label;
        QString file;
        QString matrix;
        // Pixel format of the source encode; 10-bit for most, 8-bit for the MPEG-2 PQ source.
        QString pixelFormat;
        QStringList encoding;
    };
    // HLG in HEVC, the BT.2020 non-constant matrix as zimg names it, tagged for the HLG transfer.
    const DeepSource hlgHevc{"HLG HEVC mov", "hlg.mov", "2020_ncl", "yuv420p10le", hevc + hlgTags};
    const DeepSource pqHevc{"PQ HEVC mp4", "pq.mp4", "2020_ncl", "yuv420p10le", hevc + pqTags};
    const DeepSource prores{"10-bit ProRes mov", "prores.mov", "709", "yuv422p10le",
                            QStringList{"-c:v", "prores_ks", "-profile:v", "hq"} + bt709Tags};
    const DeepSource deepH264{"10-bit H.264 mkv", "h264.mkv", "709", "yuv420p10le",
                              h264 + bt709Tags};
    // PQ in 8 bits is HDR all the same: it gets the 10 bits HDR is written in.
    const DeepSource pq8{"8-bit PQ MPEG-2 mpg", "pq8.mpg", "2020_ncl", "yuv420p",
                         QStringList{"-c:v", "mpeg2video", "-q:v", "2"} + pqTags};
    // Expected starts of the result's video line, by how the container tags HEVC Main 10: hvc1 in
    // MOV, MP4 and M4V, no tag in MKV, and an HEVC tag in M2TS, TS and NUT, as the rows below pair
    // them.
    const QString hvc1 = "hevc (Main 10) (hvc1 / 0x31637668), yuv420p10le(tv, ";
    const QString untagged = "hevc (Main 10), yuv420p10le(tv, ";
    const QString tagged = "hevc (Main 10) (HEVC / 0x43564548), yuv420p10le(tv, ";
    // The three names ffmpeg prints when matrix, primaries and transfer differ, joined by slashes.
    const QString pq = "bt2020nc/bt2020/smpte2084";
    const QString hlg = "bt2020nc/bt2020/arib-std-b67";
    // One deep source can go to several containers; each entry pairs it with an output suffix and
    // the full expected description.
    const struct
    {
        DeepSource source;
        QString suffix;
        QString result;
    } deepRows[] = {
        {hlgHevc, "mov", hvc1 + hlg},
        {hlgHevc, "mkv", untagged + hlg},
        {hlgHevc, "m2ts", tagged + hlg},
        {pqHevc, "mp4", hvc1 + pq},
        {pqHevc, "m4v", hvc1 + pq},
        {pqHevc, "webm", "vp9 (Profile 2), yuv420p10le(tv, " + pq},
        // MPEG-2 is 8-bit, yet keeps the description.
        {pqHevc, "mpg", "mpeg2video (Main), yuv420p(tv, " + pq},
        {prores, "mov", hvc1 + "bt709"},
        {prores, "ts", tagged + "bt709"},
        {deepH264, "mkv", untagged + "bt709"},
        {deepH264, "nut", tagged + "bt709"},
        {pq8, "mp4", hvc1 + pq},
    };
    // Each entry becomes one row, always in limited range, named for example "HLG HEVC mov to
    // mkv".
    for (const auto &row : deepRows) {
        const DeepSource &source = row.source;
        QTest::newRow(qPrintable(source.label + " to " + row.suffix))
            << source.file << size << source.matrix << "limited" << source.pixelFormat
            << source.encoding << row.suffix << row.result;
    }
}

// Flat patches look as they did, source and result each decoded by their own description,
// and the result says how it was encoded.
void TestSrSources::colours()
{
    // All columns are fetched by the names declared in `colours_data`; a misspelt name fails at
    // run time.
    QFETCH(QString, sourceName);
    QFETCH(QSize, size);
    QFETCH(QString, matrix);
    QFETCH(QString, range);
    QFETCH(QString, pixelFormat);
    QFETCH(QStringList, encoding);
    QFETCH(QString, suffix);
    QFETCH(QString, resultFormat);

    // Rows naming the same source share it.
    const QString input = m_root.filePath("colours-" + sourceName);
    // Only the first row naming a source makes it and reads its patches; if `makePatchVideo`
    // fails, `QVERIFY` returns before the insert, so a later row tries again.
    if (!m_colourSources.contains(input)) {
        QVERIFY(TestFixtures::makePatchVideo(input, size, matrix, range, pixelFormat, encoding));
        m_colourSources.insert(input, TestFixtures::shownPatches(input));
    }
    // The output suffix picks the result's container; the result lands in `m_out` as
    // `name.<suffix>`.
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    task.outTimeMs = 200;
    run(task);
    // `QCOMPARE` wants both sides of one type, hence the cast of the enum to `int`.
    QCOMPARE(task.getState(), int(TaskState::Finished));

    const QString result = QDir(m_out).filePath("name." + suffix);
    const QString line = TestFixtures::videoDescription(result);
    // `resultFormat` stops partway through the colour text, for example "yuv420p(tv, bt709", so
    // what follows it, such as the field order, is not checked.
    QVERIFY2(line.contains("Video: " + resultFormat), qPrintable(line));
    const QList<QRgb> before = m_colourSources.value(input);
    const QList<QRgb> after = TestFixtures::shownPatches(result);
    const QString figures =
        "source " + TestFixtures::patchText(before) + ", result " + TestFixtures::patchText(after);
    // The first check proves the source itself shows the intended patches within 6 of
    // `patchColours`, so a bad source fails here rather than being blamed on the result; the
    // second holds the result to the same bound against the source.
    QVERIFY2(TestFixtures::largestDifference(before, TestFixtures::patchColours()) <= 6,
             qPrintable(figures));
    QVERIFY2(TestFixtures::largestDifference(before, after) <= 6, qPrintable(figures));
}

void TestSrSources::shownAsTheSource_data()
{
    // `shownAsTheSource` reads these columns; unlike `colours`, every source here is made fresh in
    // `m_work` for its row.
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("matrix"); // zimg's names for the patches' conversion
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("pixelFormat");
    // Applied after the patch conversion, so pixel shape, colour tags or field order are set on
    // the already-coloured picture; an empty string adds nothing.
    QTest::addColumn<QString>("filters"); // after the conversion: pixel shape, tags, fields
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<QStringList>("remux");  // copied from an MP4 with these options; empty: not
    QTest::addColumn<int>("turn");           // a display rotation written into the track header
    QTest::addColumn<double>("aspect");      // the result's width over height as shown
    QTest::addColumn<QString>("resultText"); // in the result's description

    const QStringList h264{"-c:v", "libx264"};
    const QStringList prores{"-c:v", "prores_ks"};
    // Encoded to an MP4 with square 64x48 pixels, then stream-copied into MKV with `-aspect 16:9`,
    // so only the container says the picture is shown 16:9.
    QTest::newRow("MKV remuxed with a 16:9 display aspect")
        << "source.mkv" << QSize(64, 48) << "170m"
        << "limited"
        << "yuv420p"
        << "" << h264 << QStringList{"-aspect", "16:9"} << 0 << 16.0 / 9.0
        << "yuv420p(tv, smpte170m";
    // `setsar=4/3` on 64x48 shows 64*4/3 = 85.3 wide over 48, which is 16:9. The expected text
    // ends "bt709/unknown/unknown" because only the matrix was written.
    QTest::newRow("ProRes MOV with a pasp atom")
        << "source.mov" << QSize(64, 48) << "709"
        << "limited"
        << "yuv422p10le"
        << "setsar=4/3" << prores << QStringList() << 0 << 16.0 / 9.0
        << "yuv420p10le(tv, bt709/unknown/unknown";
    // Interlaced ProRes, top field first, with all three names set to bt709; the result keeps 4:3
    // (64/48) and the single name followed by a comma.
    QTest::newRow("BT.709 ProRes MOV, top coded first (swapped)")
        << "source.mov" << QSize(64, 48) << "709"
        << "limited"
        << "yuv422p10le"
        << "setparams=field_mode=tff:color_primaries=bt709:color_trc=bt709"
        << prores + QStringList{"-flags", "+ildct"} << QStringList() << 0 << 4.0 / 3.0
        << "yuv420p10le(tv, bt709,";
    // Full-range MJPEG with its matrix bt470bg but primaries and transfer bt709; the result comes
    // out limited range with all three names kept apart.
    QTest::newRow("MJPEG MOV, bottom coded first (swapped)")
        << "source.mov" << QSize(64, 48) << "470bg"
        << "full"
        << "yuvj422p"
        << "setparams=color_primaries=bt709:color_trc=bt709"
        << QStringList{"-c:v", "mjpeg", "-field_order", "bt"} << QStringList() << 0 << 4.0 / 3.0
        << "yuv420p(tv, bt470bg/bt709/bt709";
    // 160x120 shown 16:9, turned a quarter: 9:16.
    QTest::newRow("anamorphic MP4 turned by its display matrix")
        << "source.mp4" << QSize(160, 120) << "170m"
        << "limited"
        << "yuv420p"
        << "setsar=4/3" << h264 << QStringList() << 90 << 9.0 / 16.0 << "yuv420p(tv, smpte170m";
    // Here the turn comes from a ROTATE metadata tag in the MKV rather than `turnVideo`, so `turn`
    // is 0; 160x120 at 4:3 pixels is 16:9, turned 9:16.
    QTest::newRow("anamorphic MKV turned by a rotate tag")
        << "source.mkv" << QSize(160, 120) << "170m"
        << "limited"
        << "yuv420p"
        << "setsar=4/3" << h264 + QStringList{"-metadata:s:v", "ROTATE=90"} << QStringList() << 0
        << 9.0 / 16.0 << "yuv420p(tv, smpte170m";
    // 64x36 is 16:9 with square pixels; `turnVideo` writes a quarter turn, so the result must show
    // 9:16.
    QTest::newRow("phone clip held upright, BT.709")
        << "source.mov" << QSize(64, 36) << "709"
        << "limited"
        << "yuv420p"
        << "setparams=color_primaries=bt709:color_trc=bt709" << h264 << QStringList() << 90
        << 9.0 / 16.0 << "yuv420p(tv, bt709,";
    // PAL material in a transport stream with bt470bg for all three names, expected back as a
    // single name.
    QTest::newRow("PAL broadcast: bt470bg for all three")
        << "source.ts" << QSize(64, 48) << "470bg"
        << "limited"
        << "yuv420p"
        << "setparams=color_primaries=bt470bg:color_trc=bt470bg" << h264 << QStringList() << 0
        << 4.0 / 3.0 << "yuv420p(tv, bt470bg,";
    // Only the transfer is set, so the result must print the matrix, an unknown primaries name and
    // bt470m.
    QTest::newRow("old NTSC transfer: bt470m")
        << "source.mp4" << QSize(64, 48) << "170m"
        << "limited"
        << "yuv420p"
        << "setparams=color_trc=bt470m" << h264 << QStringList() << 0 << 4.0 / 3.0
        << "yuv420p(tv, smpte170m/unknown/bt470m";
}

// A source is read as players read it, whatever form its description takes: the result shows
// the same picture, shape and colours, and keeps the colour description.
void TestSrSources::shownAsTheSource()
{
    // Fetches the columns declared in `shownAsTheSource_data`.
    QFETCH(QString, sourceName);
    QFETCH(QSize, size);
    QFETCH(QString, matrix);
    QFETCH(QString, range);
    QFETCH(QString, pixelFormat);
    QFETCH(QString, filters);
    QFETCH(QStringList, encoding);
    QFETCH(QStringList, remux);
    QFETCH(int, turn);
    QFETCH(double, aspect);
    QFETCH(QString, resultText);

    // With no remux options the patch video is encoded straight to the input; otherwise it is
    // first encoded to `made.mp4` and stream-copied into the input with those options.
    const QString input = QDir(m_work).filePath(sourceName);
    const QString made = remux.isEmpty() ? input : QDir(m_work).filePath("made.mp4");
    QVERIFY(
        TestFixtures::makePatchVideo(made, size, matrix, range, pixelFormat, encoding, filters));
    if (!remux.isEmpty())
        QVERIFY(TestFixtures::runFfmpeg(QStringList{"-i", made, "-c", "copy"} + remux +
                                        QStringList{input}));
    // The turn is written after any remux, so the rotation the input ends up carrying is the one a
    // player reads.
    if (turn != 0)
        QVERIFY(TestFixtures::turnVideo(input, turn));
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outTimeMs = 200;
    run(task);
    // The engine's output text is the failure message, so a failed run shows why.
    QVERIFY2(task.getState() == TaskState::Finished, task.getOutInfo().c_str());

    const QString result = QDir(m_out).filePath("name.mp4");
    const QString line = TestFixtures::videoDescription(result);
    QVERIFY2(line.contains(resultText), qPrintable(line));
    // Relative check within 1%: for a 16:9 row (1.778), a shown 1.78 passes (ratio 1.001), a shown
    // 1.80 fails (ratio 1.012).
    const double shown = TestFixtures::shownAspect(result);
    QVERIFY2(std::abs(shown / aspect - 1.0) < 0.01,
             qPrintable(QString::number(shown) + ": " + line));
    // Patches are read from the input as it is shown, turn and pixel shape included, so source and
    // result are compared in the same orientation.
    const QList<QRgb> before = TestFixtures::shownPatches(input);
    const QList<QRgb> after = TestFixtures::shownPatches(result);
    const QString figures =
        "source " + TestFixtures::patchText(before) + ", result " + TestFixtures::patchText(after);
    QVERIFY2(TestFixtures::largestDifference(before, TestFixtures::patchColours()) <= 6,
             qPrintable(figures));
    QVERIFY2(TestFixtures::largestDifference(before, after) <= 6, qPrintable(figures));
}

namespace {
// ffmpeg prints one name where matrix, primaries and transfer have the same one.
QString colourText(const QString &matrix, const QString &primaries, const QString &transfer)
{
    // For example bt709 for all three gives "bt709", while bt470bg, bt709, bt709 gives
    // "bt470bg/bt709/bt709", matching the descriptions ffmpeg prints.
    if (matrix == primaries && matrix == transfer)
        return matrix;
    return matrix + "/" + primaries + "/" + transfer;
}

// A colour name as ffmpeg prints it, paired with the code `h264_metadata` writes for it.
struct ColourName
{
    QString name;
    // Written into the H.264 stream's colour fields by the `h264_metadata` bitstream filter in
    // `colourNames`.
    int code; // in the stream
};

// Every name ffmpeg prints (libavutil's av_color_*_name), three to a source: matrix, primaries
// and transfer.
QList<std::array<ColourName, 3>> colourNameSources()
{
    // Thirteen matrix names, eleven primaries and sixteen transfers; the loop below pairs them so
    // each one is used at least once.
    const QList<ColourName> matrices{{"gbr", 0},
                                     {"bt709", 1},
                                     {"fcc", 4},
                                     {"bt470bg", 5},
                                     {"smpte170m", 6},
                                     {"smpte240m", 7},
                                     {"ycgco", 8},
                                     {"bt2020nc", 9},
                                     {"bt2020c", 10},
                                     {"smpte2085", 11},
                                     {"chroma-derived-nc", 12},
                                     {"chroma-derived-c", 13},
                                     {"ictcp", 14}};
    const QList<ColourName> primaries{{"bt709", 1},     {"bt470m", 4},    {"bt470bg", 5},
                                      {"smpte170m", 6}, {"smpte240m", 7}, {"film", 8},
                                      {"bt2020", 9},    {"smpte428", 10}, {"smpte431", 11},
                                      {"smpte432", 12}, {"ebu3213", 22}};
    const QList<ColourName> transfers{
        {"bt709", 1},         {"bt470m", 4},     {"bt470bg", 5},       {"smpte170m", 6},
        {"smpte240m", 7},     {"linear", 8},     {"log100", 9},        {"log316", 10},
        {"iec61966-2-4", 11}, {"bt1361e", 12},   {"iec61966-2-1", 13}, {"bt2020-10", 14},
        {"bt2020-12", 15},    {"smpte2084", 16}, {"smpte428", 17},     {"arib-std-b67", 18}};
    // One source per transfer, the longest list, with matrices and primaries wrapping round by
    // modulo: index 13 gives gbr, bt470bg and smpte2084. Sixteen sources come out.
    QList<std::array<ColourName, 3>> sources;
    for (qsizetype i = 0; i < transfers.size(); ++i)
        sources.append({matrices.at(i % matrices.size()), primaries.at(i % primaries.size()),
                        transfers.at(i)});
    return sources;
}
} // namespace

void TestSrSources::colourNames_data()
{
    // Index into `colourNameSources()`, which `colourNames` rebuilds in the same order.
    QTest::addColumn<int>("source"); // in colourNameSources()
    QTest::addColumn<QString>("resultText");

    const QList<std::array<ColourName, 3>> sources = colourNameSources();
    for (int i = 0; i < sources.size(); ++i) {
        const auto &[matrix, primaries, transfer] = sources.at(i);
        // The values are converted with the matrices the conversion knows; under the others the
        // picture is read as an untagged one of its size (BT.601), and the result says so.
        const bool converted =
            matrix.name == "bt709" || matrix.name == "bt470bg" || matrix.name == "bt2020nc";
        // x264 has no code for EBU 3213 primaries: the result leaves them untold.
        const QString writtenPrimaries = primaries.name == "ebu3213" ? "unknown" : primaries.name;
        // Rows are named by the source's own names in ffmpeg's printed form.
        QTest::newRow(qPrintable(colourText(matrix.name, primaries.name, transfer.name)))
            << i
            << "(tv, " + colourText(converted ? matrix.name : "smpte170m", writtenPrimaries,
                                    transfer.name);
    }
}

// Each colour name ffmpeg prints is read from a real description and handed back to ffmpeg's
// options in the reassembly, which writes it.
void TestSrSources::colourNames()
{
    // Fetches the row's source index and the colour text expected in the result's description.
    QFETCH(int, source);
    QFETCH(QString, resultText);

    // The sources, made at once.
    const QList<std::array<ColourName, 3>> sources = colourNameSources();
    // Sources live under `m_root` so they stay in place for every row.
    const auto sourcePath = [this](int i) {
        return m_root.filePath(QString("names-%1.mp4").arg(i));
    };
    // The first row makes all sixteen sources in one ffmpeg run, one output per `-map`. Each H.264
    // stream has its codes rewritten by `h264_metadata`; later rows find names-0.mp4 and skip
    // this.
    if (!QFile::exists(sourcePath(0))) {
        QStringList args{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.1"};
        for (int i = 0; i < sources.size(); ++i) {
            const auto &[matrix, primaries, transfer] = sources.at(i);
            args << "-map"
                 << "0:v"
                 << "-c:v"
                 << "libx264"
                 << "-bsf:v"
                 << QString("h264_metadata=matrix_coefficients=%1:colour_primaries=%2:"
                            "transfer_characteristics=%3")
                        .arg(matrix.code)
                        .arg(primaries.code)
                        .arg(transfer.code)
                 << sourcePath(i);
        }
        QVERIFY(TestFixtures::runFfmpeg(args));
    }
    // The source's description is parsed by the same reader the engine uses, and the three names
    // must come back exactly as listed.
    const QString input = sourcePath(source);
    const SR_VideoSource described =
        SR_VideoSource::fromDescription(TestFixtures::describeMedia(input));
    const auto &[matrix, primaries, transfer] = sources.at(source);
    QCOMPARE(described.matrix + "/" + described.primaries + "/" + described.transfer,
             matrix.name + "/" + primaries.name + "/" + transfer.name);
    // ffmpeg's options take each name as the reader hands it on, the matrix too.
    QVERIFY(TestFixtures::runFfmpeg(
        {"-f", "lavfi", "-i", "color=size=16x16:duration=0.1", "-colorspace",
         MediaDescription::matrixOption(described.matrix), "-color_primaries",
         MediaDescription::primariesOption(described.primaries), "-color_trc",
         MediaDescription::transferOption(described.transfer), "-c:v", "rawvideo", "-f", "null",
         "-"}));

    // The reassembly of one enlarged frame with this source.
    const QString frames = QDir(m_work).filePath("frames");
    // A single flat 256x192 JPEG named frame00000001.jpg stands for the upscaled frames the
    // reassembly reads from this directory.
    QVERIFY(QDir().mkpath(frames));
    QImage frame(256, 192, QImage::Format_RGB32);
    frame.fill(qRgb(199, 48, 49));
    QVERIFY(frame.save(QDir(frames).filePath("frame00000001.jpg")));
    // The task supplies the output suffix and the length the reassembly is told about; the engine
    // itself is not run here.
    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outTimeMs = 100;
    const QString result = QDir(m_out).filePath("name.mp4");
    FFMPEG_Strategy ffmpeg;
    // `reassemblyArguments` builds the ffmpeg command that turns the frames back into a video
    // described by the source; `runProcess` runs it.
    ffmpeg.runProcess(SR_ESRGAN_ncnn_Strategy::reassemblyArguments(task, frames, described, result),
                      2);
    // `success` reports whether that ffmpeg run worked; the colour names are only checked once it
    // has.
    QVERIFY(ffmpeg.success);
    const QString line = TestFixtures::videoDescription(result);
    QVERIFY2(line.contains(resultText), qPrintable(line));
}

void TestSrSources::displayAspect_data()
{
    // One source file per row, made with `encoding` as its output options, converted to `suffix`.
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<QString>("suffix");

    // 72x48 shown 16:9: pixels 32:27 wide, as on an NTSC DVD.
    const QStringList mp4{"-vf", "setsar=32/27", "-c:v", "libx264"};
    // MPEG-2 in a VOB with a 16:9 display aspect at the stream level, as a DVD stores it, rather
    // than a pixel aspect set by a filter.
    const QStringList dvd{"-c:v", "mpeg2video", "-aspect", "16:9", "-f", "vob"};
    // One row per output extension in `videoExtensions`, so every container the engine writes is
    // checked for the pixel shape.
    for (const QString &suffix : videoExtensions)
        QTest::newRow(qPrintable("mp4 with pixel aspect to " + suffix))
            << "source.mp4" << mp4 << suffix;
    QTest::newRow("DVD to vob") << "source.vob" << dvd << "vob";
    QTest::newRow("DVD to mp4") << "source.vob" << dvd << "mp4";
}

// The result is shown as wide as its source, whether the file says the pixels' shape or the
// pixels are made square.
void TestSrSources::displayAspect()
{
    QFETCH(QString, sourceName);
    QFETCH(QStringList, encoding);
    QFETCH(QString, suffix);

    // Two lavfi inputs, a 72x48 test picture and a sine tone, both 0.2 s, so every source carries
    // sound as well.
    const QString input = QDir(m_work).filePath(sourceName);
    QVERIFY(TestFixtures::runFfmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=72x48:rate=25:duration=0.2", "-f", "lavfi",
                    "-i", "sine=sample_rate=48000:duration=0.2"} +
        encoding + QStringList{input}));
    SR_Task task = makeTask(TaskMediaType::Video, input, suffix);
    task.outTimeMs = 80;
    run(task);
    QCOMPARE(task.getState(), int(TaskState::Finished));

    const QString line = TestFixtures::videoDescription(QDir(m_out).filePath("name." + suffix));
    // The result's pixel shape comes from its SAR text; with no SAR printed the pixels count as
    // square.
    const QSize size = TestFixtures::pictureSize(line);
    const QRegularExpressionMatch sar = QRegularExpression("SAR (\\d+):(\\d+)").match(line);
    const double pixel =
        sar.hasMatch() ? sar.captured(1).toDouble() / sar.captured(2).toDouble() : 1.0;
    // At least 192 lines, four times the source's 48, shows the picture was enlarged.
    QVERIFY2(size.height() >= 192, qPrintable(line));
    // For example 288x192 with SAR 32:27 gives 288*32/27/192 = 1.778, and square-pixel 341x192
    // gives 1.776; both are within 1% of 16:9.
    const double display = size.width() * pixel / size.height();
    QVERIFY2(std::abs(display / (16.0 / 9.0) - 1.0) < 0.01, qPrintable(line));
}

namespace {
// Mean luma difference between adjacent rows of the first frames, the picture first brought
// to size by keeping every n-th pixel: high where two fields are woven with motion between
// them. -1 when nothing decoded.
double combing(const QString &path, const QSize &size, int frames)
{
    // ffmpeg writes raw 8-bit gray frames to standard output, scaled by nearest neighbour, so rows
    // are kept whole and not blended across fields.
    QProcess ffmpeg;
    ffmpeg.start(
        TestFixtures::ffmpegPath(),
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
         QString("scale=%1:%2:flags=neighbor,format=gray").arg(size.width()).arg(size.height()),
         "-frames:v", QString::number(frames), "-f", "rawvideo", "-"});
    // Waits with no time limit; the output is read only after ffmpeg has ended.
    ffmpeg.waitForFinished(-1);
    const QByteArray gray = ffmpeg.readAllStandardOutput();
    // One byte per pixel in gray, so a 64x48 frame is 3072 bytes.
    const qsizetype frameBytes = qsizetype(size.width()) * size.height();
    // Nothing decoded, or a trailing partial frame, gives -1, which the callers' checks reject.
    if (gray.isEmpty() || gray.size() % frameBytes != 0)
        return -1;
    double sum = 0;
    qsizetype count = 0;
    // Only whole frames are summed; each frame adds (height-1)*width differences, 47*64 = 3008 for
    // 64x48.
    for (qsizetype frame = 0; frame < gray.size() / frameBytes; ++frame) {
        const char *pixels = gray.constData() + frame * frameBytes;
        for (int y = 0; y + 1 < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Bytes are read as `quint8` because `char` may be signed, which would turn bright
                // pixels negative.
                sum += std::abs(int(quint8(pixels[y * size.width() + x])) -
                                int(quint8(pixels[(y + 1) * size.width() + x])));
                ++count;
            }
        }
    }
    return sum / double(count);
}
} // namespace

void TestSrSources::interlaced_data()
{
    // `woven` tells whether the source is expected to show combing; every row must come out
    // without it.
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<bool>("woven");

    // A white bar crossing black at 50 pictures a second, woven into 25 frames of two fields.
    const QStringList weave{"-vf", "tinterlace=mode=interleave_top,setfield=tff"};
    // Asks the encoders for interlaced coding, so the streams are flagged as interlaced.
    const QStringList fields{"-flags", "+ildct+ilme"};
    // H.264 told by x264's own option that the top field comes first.
    QTest::newRow("1080i-style H.264, top first")
        << "in.mp4" << weave + fields + QStringList{"-c:v", "libx264", "-x264-params", "tff=1"}
        << true;
    // Bottom field first, woven with `interleave_bottom` and flagged to MPEG-2 with `-top 0`.
    QTest::newRow("576i-style MPEG-2 in a transport stream, bottom first")
        << "in.ts"
        << QStringList{"-vf", "tinterlace=mode=interleave_bottom,setfield=bff"} + fields +
               QStringList{"-c:v", "mpeg2video", "-top", "0", "-q:v", "2"}
        << true;
    QTest::newRow("DVD") << "in.vob"
                         << weave + fields + QStringList{"-c:v", "mpeg2video", "-top", "1",
                                                         "-q:v", "2",          "-f",   "vob"}
                         << true;
    // ProRes, MJPEG and uncompressed video in MOV print this field order "(swapped)".
    QTest::newRow("ProRes in MOV, top coded first (swapped)")
        << "in.mov" << weave + QStringList{"-c:v", "prores_ks", "-flags", "+ildct"} << true;
    // `framestep=2` keeps every other of the 50 pictures, so 25 whole progressive frames with no
    // combing.
    QTest::newRow("progressive") << "in.mp4" << QStringList{"-vf", "framestep=2", "-c:v", "libx264"}
                                 << false;
}

// Woven fields come out as whole frames, one a frame, in step with the sound; a progressive
// source stays as it is.
void TestSrSources::interlaced()
{
    QFETCH(QString, sourceName);
    QFETCH(QStringList, encoding);
    QFETCH(bool, woven);

    const QSize size(64, 48);
    const QString input = QDir(m_work).filePath(sourceName);
    // An 8-pixel white bar over 64x48 black at 50 pictures a second, moving 12 pixels a picture
    // (600 per second) and wrapping at 56 so it stays inside. Sound of the same 0.8 s is encoded
    // as MP2.
    QVERIFY(TestFixtures::runFfmpeg(
        QStringList{"-f", "lavfi", "-i",
                    "color=c=black:s=64x48:r=50:d=0.8[bg];color=c=white:s=8x48:r=50[bar];"
                    "[bg][bar]overlay=x='mod(t*600,56)':y=0:shortest=1",
                    "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.8"} +
        encoding + QStringList{"-c:a", "mp2", input}));
    // Ten frames at the source's own size.
    const double source = combing(input, size, 10);
    // Proves the source is made as the row says: combing above 5 exactly when fields were woven.
    QVERIFY2(woven == (source > 5), qPrintable(QString("source %1").arg(source)));

    SR_Task task = makeTask(TaskMediaType::Video, input, "mp4");
    task.outTimeMs = 800;
    run(task);
    QCOMPARE(task.getState(), int(TaskState::Finished));
    const QString result = QDir(m_out).filePath("name.mp4");
    // The result is brought back to 64x48 with the same nearest-neighbour scaling, so its figure
    // compares with the source's.
    const double upscaled = combing(result, size, 10);
    const QString figures = QString("source %1, result %2").arg(source).arg(upscaled);
    // Below 2 means no comb is left; -1, nothing decoded, fails too.
    QVERIFY2(upscaled >= 0 && upscaled < 2, qPrintable(figures));
    // One frame per woven frame, so the result keeps 25 fps rather than 50.
    QVERIFY2(TestFixtures::videoDescription(result).contains(" 25 fps"),
             qPrintable(TestFixtures::videoDescription(result)));
    // The result must keep picture and sound in step over the source's 0.8 s.
    const QString problem = TestFixtures::syncProblem(result, 0.8);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSrSources::sourceDescription_data()
{
    // One `ffmpeg -i` stream listing per row, as `fromDescription` receives it.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QSize>("size");
    // Pixel aspect the reader takes as the source's, written "num:den".
    QTest::addColumn<QString>("pixelAspect");
    // For example "tv bt709/bt709/bt709"; an absent or unknown name is empty, as in "tv //".
    QTest::addColumn<QString>("colour"); // range, matrix/primaries/transfer
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<bool>("deep");
    // The matrix the picture is decoded with when no usable tag gives one.
    QTest::addColumn<QString>("decodingMatrix");
    // Empty codec and rate 0, "@0", when there is no sound stream.
    QTest::addColumn<QString>("sound"); // codec@rate
    // Stream index, then size and pixel aspect after any turn.
    QTest::addColumn<QString>("shown"); // stream, size and pixel shape as the picture is shown

    // 29.97 fps must come back as the exact rate 30000/1001.
    QTest::newRow("phone, BT.709")
        << "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, "
           "progressive), 1920x1080 [SAR 1:1 DAR 16:9], 631 kb/s, 29.97 fps, 29.97 tbr, 30k tbn "
           "(default)\n  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, "
           "stereo, fltp, 128 kb/s (default)\n"
        << "30000/1001" << QSize(1920, 1080) << "1:1"
        << "tv bt709/bt709/bt709" << false << false << "bt709"
        << "aac@48000"
        << "#0 1920x1080 1:1";
    // No colour names, top field first, 480 lines: interlaced, decoded as BT.601.
    QTest::newRow("DVD")
        << "  Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, top first), 720x480 [SAR "
           "32:27 DAR 16:9], 25 fps, 25 tbr, 90k tbn\n  Stream #0:1[0x80]: Audio: ac3, 48000 Hz, "
           "stereo, fltp, 192 kb/s\n"
        << "25" << QSize(720, 480) << "32:27"
        << "tv //" << true << false << "bt601"
        << "ac3@48000"
        << "#0 720x480 32:27";
    // Ten-bit HDR with no sound: deep, decoded with bt2020, "@0".
    QTest::newRow("HDR, no sound")
        << "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), "
           "yuv420p10le(tv, bt2020nc/bt2020/smpte2084), 3840x2160, 59.94 fps, 59.94 tbr\n"
        << "60000/1001" << QSize(3840, 2160) << "1:1"
        << "tv bt2020nc/bt2020/smpte2084" << false << true << "bt2020"
        << "@0"
        << "#0 3840x2160 1:1";
    // Untagged at 720 lines is decoded as bt709, unlike the SD rows.
    QTest::newRow("untagged 720 lines")
        << "  Stream #0:0: Video: h264 (High), yuv420p(progressive), 960x720, 25 fps\n"
        << "25" << QSize(960, 720) << "1:1"
        << " //" << false << false << "bt709"
        << "@0"
        << "#0 960x720 1:1";
    // Untagged SD, bottom first: interlaced and decoded as bt601, with the SAR in brackets kept.
    QTest::newRow("untagged SD, bottom first")
        << "  Stream #0:0: Video: h264 (High), yuv420p(bottom first), 720x576 [SAR 16:15 DAR "
           "4:3], 25 fps\n"
        << "25" << QSize(720, 576) << "16:15"
        << " //" << true << false << "bt601"
        << "@0"
        << "#0 720x576 16:15";
    // Here the SAR follows the size without brackets, as WebM prints it, and must still be read.
    QTest::newRow("webm's aspect, Opus")
        << "  Stream #0:0: Video: vp9 (Profile 0), yuv420p(tv, bt709, progressive), 128x32, SAR "
           "19:16 DAR 19:4, 10 fps, 10 tbr, 1k tbn (default)\n  Stream #0:1: Audio: opus, 48000 "
           "Hz, stereo, fltp (default)\n"
        << "10" << QSize(128, 32) << "19:16"
        << "tv bt709/bt709/bt709" << false << false << "bt709"
        << "opus@48000"
        << "#0 128x32 19:16";
    // "unknown" names come back empty, so only bt470bg remains.
    QTest::newRow("full-range JPEG, tags partly unknown")
        << "  Stream #0:0: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), "
           "640x480, 30 fps\n"
        << "30" << QSize(640, 480) << "1:1"
        << "pc bt470bg//" << false << false << "bt601"
        << "@0"
        << "#0 640x480 1:1";
    // The container's shape follows the stream's and wins, as in players.
    QTest::newRow("MKV remuxed with a display aspect")
        << "  Stream #0:0: Video: h264 (High), yuv420p(progressive), 720x576 [SAR 1:1 DAR 5:4], "
           "SAR 64:45 DAR 16:9, 25 fps, 25 tbr, 1k tbn (default)\n"
        << "25" << QSize(720, 576) << "64:45"
        << " //" << false << false << "bt601"
        << "@0"
        << "#0 720x576 64:45";
    // The stream's shape is printed only at the container level, and "(swapped)" still counts as
    // interlaced.
    QTest::newRow("ProRes with a pasp atom, swapped fields")
        << "  Stream #0:0[0x1]: Video: prores (HQ) (apch / 0x68637061), yuv422p10le(tv, bt709, "
           "top coded first (swapped)), 720x576, 98304 kb/s, SAR 64:45 DAR 16:9, 25 fps, 25 tbr, "
           "12800 tbn (default)\n  Stream #0:1[0x2]: Audio: pcm_s24le (in24 / 0x34326E69), "
           "48000 Hz, stereo, s32 (24 bit), 2304 kb/s (default)\n"
        << "25" << QSize(720, 576) << "64:45"
        << "tv bt709/bt709/bt709" << true << true << "bt709"
        << "pcm_s24le@48000"
        << "#0 720x576 64:45";
    // Three different names and a bottom-coded-first field order; a 10:11 pixel aspect for
    // 720x480.
    QTest::newRow("MJPEG, three names, bottom coded first")
        << "  Stream #0:0[0x1]: Video: mjpeg (Baseline) (jpeg / 0x6765706A), "
           "yuvj422p(pc, bt470bg/bt709/bt709, bottom coded first (swapped)), 720x480 [SAR 10:11 "
           "DAR 15:11], 30000 kb/s, 29.97 fps, 29.97 tbr, 30k tbn (default)\n"
        << "30000/1001" << QSize(720, 480) << "10:11"
        << "pc bt470bg/bt709/bt709" << true << false << "bt601"
        << "@0"
        << "#0 720x480 10:11";
    // The "12 bpc" before the range must not upset parsing; the gbr matrix is decoded as bt601.
    QTest::newRow("bits per sample, RGB matrix")
        << "  Stream #0:0: Video: jpeg2000, yuv444p16le(12 bpc, pc, gbr/bt709/iec61966-2-1), "
           "64x48, 24 fps, 24 tbr, 24 tbn\n"
        << "24" << QSize(64, 48) << "1:1"
        << "pc gbr/bt709/iec61966-2-1" << false << true << "bt601"
        << "@0"
        << "#0 64x48 1:1";
    // A -90 degree display matrix in the side data swaps width and height, so 1920x1080 is shown
    // 1080x1920. Stream metadata lines between the streams must be skipped.
    QTest::newRow("phone held upright: display matrix")
        << "  Stream #0:0[0x1](und): Video: hevc (Main) (hvc1 / 0x31637668), yuv420p(tv, bt709), "
           "1920x1080, 8000 kb/s, 29.98 fps, 30 tbr, 600 tbn (default)\n    Metadata:\n"
           "      creation_time   : 2024-05-01T10:00:00.000000Z\n      handler_name    : "
           "Core Media Video\n    Side data:\n      displaymatrix: rotation of -90.00 degrees\n"
           "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, "
           "96 kb/s (default)\n"
        << "29.98" << QSize(1920, 1080) << "1:1"
        << "tv bt709/bt709/bt709" << false << false << "bt709"
        << "aac@44100"
        << "#0 1080x1920 1:1";
    // A rotate tag of 270 also swaps the pixel aspect, 4:3 becoming 3:4, so 160x120 is shown
    // 120x160.
    QTest::newRow("anamorphic turned by a rotate tag")
        << "  Stream #0:0: Video: h264 (High), yuv420p(progressive), 160x120 [SAR 4:3 DAR 16:9], "
           "10 fps, 10 tbr, 1k tbn\n    Metadata:\n      ROTATE          : 270\n"
        << "10" << QSize(160, 120) << "4:3"
        << " //" << false << false << "bt601"
        << "@0"
        << "#0 120x160 3:4";
    // The attached cover picture is passed over, so the video is stream 1.
    QTest::newRow("cover picture before the video")
        << "  Stream #0:0: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), "
           "600x600 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)\n"
           "  Stream #0:1: Video: h264 (High), yuv420p(tv, bt709, progressive), 1280x720 [SAR 1:1 "
           "DAR 16:9], 25 fps, 25 tbr, 1k tbn (default)\n"
        << "25" << QSize(1280, 720) << "1:1"
        << "tv bt709/bt709/bt709" << false << false << "bt709"
        << "@0"
        << "#1 1280x720 1:1";
    // A pixel format with no parenthesised details gives empty names and square pixels.
    QTest::newRow("pixel format without details")
        << "  Stream #0:0: Video: rawvideo (RGB[24] / 0x18424752), rgb24, 64x48, 10 fps, 10 tbr, "
           "10 tbn\n"
        << "10" << QSize(64, 48) << "1:1"
        << " //" << false << false << "bt601"
        << "@0"
        << "#0 64x48 1:1";
}

void TestSrSources::sourceDescription()
{
    QFETCH(QString, description);
    QFETCH(QString, rate);
    QFETCH(QSize, size);
    QFETCH(QString, pixelAspect);
    QFETCH(QString, colour);
    QFETCH(bool, interlaced);
    QFETCH(bool, deep);
    QFETCH(QString, decodingMatrix);
    QFETCH(QString, sound);
    QFETCH(QString, shown);

    // Every field checked below comes from this one parse of the row's text.
    const SR_VideoSource source = SR_VideoSource::fromDescription(description);
    QCOMPARE(source.frameRate, rate);
    QCOMPARE(source.size, size);
    // Pixel aspect as two integers, joined as "num:den" to compare with the row.
    QCOMPARE(QString("%1:%2").arg(source.pixelAspectNum).arg(source.pixelAspectDen), pixelAspect);
    QCOMPARE(source.range + " " + source.matrix + "/" + source.primaries + "/" + source.transfer,
             colour);
    QCOMPARE(source.interlaced, interlaced);
    QCOMPARE(source.deep(), deep);
    QCOMPARE(source.decodingMatrix(), decodingMatrix);
    QCOMPARE(QString("%1@%2").arg(source.audioCodec).arg(source.audioRate), sound);
    // `shownSize` and the shown aspect hold the result after any turn, with the index of the
    // stream that was chosen.
    QCOMPARE(QString("#%1 %2x%3 %4:%5")
                 .arg(source.streamIndex)
                 .arg(source.shownSize().width())
                 .arg(source.shownSize().height())
                 .arg(source.shownAspectNum())
                 .arg(source.shownAspectDen()),
             shown);
}

// Runs with a `QCoreApplication`; these slots make no widgets.
QTEST_GUILESS_MAIN(TestSrSources)
#include "tst_sr_sources.moc"
