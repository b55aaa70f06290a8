#pragma once

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

// Fixtures made at test time: media from ffmpeg's lavfi sources, tiny ONNX models from
// tools/make_test_model.py.
class TestFixtures
{
public:
    // The ffmpeg the application uses: <bin>/../Resources/ffmpeg.
    static QString ffmpegPath();
    // Runs ffmpeg with "-y -hide_banner -loglevel error" and the arguments; true on exit code 0.
    static bool runFfmpeg(const QStringList &arguments);

    // A 16-bit PCM WAV file of a sine tone.
    static QString makeWav(const QString &dir, const QString &fileName, double seconds,
                           int sampleRate = 44100, int channels = 2, int frequency = 440);
    // An MP4 (H.264) of a test pattern, with AAC sound unless withAudio is false.
    static QString makeVideo(const QString &dir, const QString &fileName, double seconds,
                             bool withAudio = true, const QString &size = "64x36", int fps = 30);
    // One of the inputs people bring, made by ffmpeg: a 440 Hz stereo tone at 44100 Hz, with
    // 64x36 test pictures at 25 fps for the videos. kind is one of sampleKinds(); the file name
    // is the kind's own (see sampleFileName), made in dir. Empty when ffmpeg failed.
    static QString makeSample(const QString &dir, const QString &kind, double seconds);
    // "mp3", "mp3 xing", "aac", "ac3", "mp2", "flac", "ogg", "wav", "mp4", "mpeg-ts",
    // "mpeg-ps", "wav no suffix".
    static QStringList sampleKinds();
    static QString sampleFileName(const QString &kind);
    static bool sampleIsVideo(const QString &kind);
    // A variable-rate MP4 as phones make them: slowSeconds at 5 fps, then fastSeconds at
    // 30 fps, with AAC sound over the whole length.
    static QString makeVfrVideo(const QString &dir, const QString &fileName, double slowSeconds,
                                double fastSeconds, const QString &size = "64x36");
    // How long one stream of a file plays (stream "0:v:0", "0:a:0"), decoded to the end: the
    // last progress time ffmpeg prints; -1 when there is none.
    static double streamSeconds(const QString &path, const QString &stream);
    // Empty when the file's video and sound both last rangeSeconds, give or take 0.1 s; else
    // the figures.
    static QString syncProblem(const QString &path, double rangeSeconds);
    // A video of a black 64x36 picture at 25 fps with one white frame, and of silence with one
    // 50 ms beep at 1 kHz, both at markSeconds of file time. The picture starts pictureDelay
    // seconds into the file and the sound soundDelay seconds; both end at seconds. encoding
    // holds the output options (codecs, format). Empty when ffmpeg failed.
    static QString makeMarkedVideo(const QString &dir, const QString &fileName, double pictureDelay,
                                   double soundDelay, const QStringList &encoding,
                                   double seconds = 4.0, double markSeconds = 1.6);
    // Where such a video's white frame and beep lie and where its picture and its sound end, in
    // seconds from the file's start (where its earlier stream starts); -1 for what is missing.
    struct Marks
    {
        double flash = -1;
        double beep = -1;
        double pictureEnd = -1;
        double soundEnd = -1;
    };
    static Marks findMarks(const QString &path);
    // A video whose picture counts the seconds and whose sound beeps them: at 25 fps (or the
    // rate given, as ffmpeg writes rates), 64x36, its top-left 16x16 square has luma
    // 16 + 50 (s mod 5) during second s (a small square moves beside it, so that no frame
    // repeats the one before), and its sound is silent but for a 50 ms beep at 1 kHz at the
    // start of every second. encoding holds the output options (codecs, keyframes, format).
    // Empty when ffmpeg failed.
    static QString makeSecondsVideo(const QString &dir, const QString &fileName,
                                    const QStringList &encoding, double seconds,
                                    const QString &rate = "25");
    // Such a video as a player places its streams, in seconds from the file's start (where its
    // earlier stream starts): each frame's time and the second it shows (mod 5), where each beep
    // begins (to 5 ms), and where the sound starts and ends; -1 for what is missing.
    struct Seconds
    {
        QList<std::pair<double, int>> frames;
        QList<double> beeps;
        double frameLength = -1;
        double soundStart = -1;
        double soundEnd = -1;
    };
    static Seconds readSeconds(const QString &path);
    // Four flat patches side by side, as a player shows them: red, green, blue and grey.
    static QList<QRgb> patchColours();
    // A 0.3 s video of those patches at 10 fps, converted to YUV by zscale with matrix and
    // range (zimg's names, "709", "full"), in pixelFormat, then through filters when given
    // (setsar, setparams, ...), then encoded with encoding (codec and tags). False when ffmpeg
    // failed.
    static bool makePatchVideo(const QString &path, const QSize &size, const QString &matrix,
                               const QString &range, const QString &pixelFormat,
                               const QStringList &encoding, const QString &filters = {});
    // The patches in the first frame as a player shows them: turned by the file's rotation,
    // decoded by its own matrix and range; untagged, BT.709 from 1280 columns or 720 lines up
    // and BT.601 below, limited range. Empty when nothing decoded.
    static QList<QRgb> shownPatches(const QString &path);
    // Writes a display rotation of degrees clockwise (90, 180 or 270) into the header of the
    // first track of an MP4 or MOV file, as phones do. False when the file has no such header.
    static bool turnVideo(const QString &path, int degrees);
    // The width over the height of a video's picture as a player shows it: its size, its pixel
    // shape (the container's where it states one) and its rotation. 0 when nothing is read.
    static double shownAspect(const QString &path);
    // The largest difference of one channel between two lists of colours; 255 when their
    // lengths differ.
    static int largestDifference(const QList<QRgb> &a, const QList<QRgb> &b);
    static QString patchText(const QList<QRgb> &patches);
    // ffmpeg's line for a file's picture stream, and the size in such a line.
    static QString videoDescription(const QString &path);
    static QSize pictureSize(const QString &line);
    // One flat colour at path, made by ffmpeg (its writer follows the suffix, the name taken as
    // it stands): a 32x32 picture when seconds is 0, else a 64x48 video of that length at 10 fps
    // with a tone. Empty when ffmpeg failed.
    static QString makeFlat(const QString &path, QRgb colour, double seconds = 0);
    // Names with "%" as people give them, with the file the pattern would name beside them
    // (neighbour, empty for none). seconds: 0 for a picture, else a video's length.
    struct PercentName
    {
        QString row;
        QString fileName;
        QString neighbour;
        double seconds;
    };
    static QList<PercentName> percentNames();
    // The file of such a name made in dir in percentRed(), its neighbour in blue, with the folders
    // they need (makeFlat). The file's path, or empty.
    static QString makePercentNamed(const QString &dir, const PercentName &name);
    static QRgb percentRed() { return qRgb(220, 30, 30); }
    // The first picture of a file (a name without "%") as ffmpeg decodes it; null when that failed.
    static QImage firstPicture(const QString &path);
    // A picture of a test pattern; the format follows the file name's suffix.
    static QString makeImage(const QString &dir, const QString &fileName, int width, int height);
    // A 32x32 picture, its top half dark red (128, 0, 0) and its bottom half white, in one of
    // pictureKinds(): "tga rle" (ffmpeg's default TGA), "tga bottom-left" (uncompressed, rows from
    // the bottom, no TGA 2.0 footer: ImageMagick's layout), "pcx" (read by ffmpeg only), "jpeg
    // cmyk" (a print file: CMYK with a SWOP profile), "png 16-bit" (16 bits a channel), or a
    // format the image loader reads, written by the loader's writer where it has one ("tga" is
    // ffmpeg's uncompressed TGA, "gif" ffmpeg's, "svg" and "svgz" are written here). Empty when
    // this machine cannot make the kind (a read-only format without a maker here, such as mng).
    static QString makePicture(const QString &dir, const QString &kind);
    // The five kinds above, then every format of QImageReader::supportedImageFormats().
    static QStringList pictureKinds();
    // A 16x16 picture in colour space space, its left half left and its right half right, the
    // values as stored; the format follows the file name's suffix.
    static QString makeTaggedPicture(const QString &dir, const QString &fileName,
                                     const QColorSpace &space, QRgb left, QRgb right);
    // A picture as a colour-managed viewer shows it on an sRGB screen: converted from its colour
    // space to sRGB, or as stored when it names none.
    static QImage shownPicture(const QString &path);
    // Writes an EXIF block (APP1, big-endian TIFF, one IFD entry) holding the orientation tag
    // into the JPEG at path. False when it is no JPEG or cannot be rewritten.
    static bool tagOrientation(const QString &path, int orientation);
    // A 64x32 photo as a camera or a print shop stores it: its top-left quarter photoColours()[0],
    // the rest photoColours()[1]. The format follows the file name's suffix (JPEG or TIFF); a JPEG
    // gets the EXIF orientation when it is not 1. colour: "untagged",
    // "adobe rgb" or "display p3" (RGB with that profile, the values converted to it),
    // "cmyk" (CMYK without a profile) or "cmyk swop" (CMYK with a SWOP print profile, as
    // Photoshop-style writers store it: inverted, with an Adobe marker). Empty on failure.
    static QString makePhoto(const QString &dir, const QString &fileName, const QString &colour,
                             int orientation);
    static QList<QRgb> photoColours();
    // A picture as a colour-managed viewer shows it, by ImageMagick: turned by its EXIF
    // orientation, converted through its own profile to sRGB (a CMYK one too; CMYK without a
    // profile plainly). Null when that failed.
    static QImage viewerPicture(const QString &path);
    // ICC profiles of the Debian package libgs-common: a CMYK print profile (SWOP) and sRGB.
    static QString cmykProfilePath();
    static QString srgbProfilePath();
    // An uncompressed TIFF with one page of one colour per entry of pages.
    static QString makeTiff(const QString &dir, const QString &fileName, const QSize &size,
                            const QList<QRgb> &pages);

    // A model with input "input" and output "output", float [1, 4, F, T]. kind names the
    // graph: "identity", "zero", or any other kind the script knows. Returns the file path,
    // or an empty text when the model could not be made.
    static QString makeOnnxModel(const QString &dir, const QString &fileName, const QString &kind,
                                 int F, int T, const QStringList &extra = {});

    // An executable shell script ("#!/bin/sh" and body): a stand-in for a helper program.
    static QString makeScript(const QString &dir, const QString &fileName, const QString &body);
    // The stand-in upscaler built from tools/fake_upscaler, beside the tests.
    static QString fakeUpscalerPath();
    // A model folder the stand-in accepts: empty <name>.param and <name>.bin files in dir.
    static QString makeFakeUpscalerModel(const QString &dir, const QString &name);
    // ffmpeg's description of a file's streams after reading its video to the end: the stream
    // lines and the final "frame=" count.
    static QString describeMedia(const QString &path);
    // The last "frame=" count in such a description; -1 without one.
    static int describedFrameCount(const QString &description);

    // Whether a process runs: it exists and is not a zombie waiting for its reaper.
    static bool processAlive(qint64 pid);

    // For a test row that needs root (to mount a small tmpfs) when the tests run as another
    // user: this test program runs again, for the current function and data row only, as root
    // of a user and mount namespace of its own (unshare), whose mounts go with it.
    struct Rerun
    {
        bool ran = false;    // false: no such namespace can be made here
        bool passed = false; // the row passed there
        QString output;
    };
    static Rerun rerunAsNamespaceRoot();

    // One letter per task state, for compact expectations: W, S, F, C, E, or '?'.
    static char stateLetter(int state);

    // Why the real upscaler at exe cannot run here (no Vulkan device), or an empty text when it
    // can; scratch is a folder for its probe files.
    static QString upscalerVulkanProblem(const QString &exe, const QString &scratch);
};
