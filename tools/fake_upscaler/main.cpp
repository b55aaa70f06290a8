// Stand-in for the upscaler: the same options and progress reports, enlarging by plain scaling.
//
//   -i file|folder  -o file|folder  -m model folder  -n model name  -s scale (4)  -f format (png)
//
// It exits with 2 unless <m>/<n>.param and <m>/<n>.bin exist. A .param that is not empty and
// does not start with "7767517" (the real format's magic) is garbage: like the real tool, it
// then exits 0 and writes all-black pictures. Like the real tool, it takes from a folder only
// names ending in .png, .jpg, .jpeg, .webp or .bmp (any case) with something before that dot,
// and skips the rest without a word. It reads inputs by content, in name order, and only PNG,
// JPEG and WebP: any other content (BMP, TIFF, GIF, ...) gets "Couldn't read the image" on
// standard error and no result, and the run goes on and still exits 0. Each result is written
// as <stem>.<f> into the output folder (the stem is the name up to its last dot), PNG with light
// compression so that large results stay cheap, and like the real tool without the input's colour
// profile: the values stay as they were, now to be shown as sRGB. For every file read it prints
// "0.00%", "25.00%", "50.00%", "75.00%" and "100.00%" on standard error, one flushed write each.
//
// Environment knobs:
//   MIRAVO_FAKE_UPSCALER_DELAY_MS   wait this long before each report
//   MIRAVO_FAKE_UPSCALER_FAIL_AFTER exit with 3 after writing this many files
//   MIRAVO_FAKE_UPSCALER_SILENT     print nothing
//   MIRAVO_FAKE_UPSCALER_HANG       sleep forever before the first file
//   MIRAVO_FAKE_UPSCALER_MERGE      send a file's "100.00%" and the next file's "0.00%" in one
//   write MIRAVO_FAKE_UPSCALER_LOG        append "pid", "args" and "input <name> <format>" lines
//   here

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

struct Options
{
    QString input;
    QString output;
    QString modelDir = "models";
    QString modelName = "realesrgan-x4plus";
    int scale = 4;
    QString format = "png";
    bool garbageModel = false;
};

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

void logLine(const QString &line)
{
    const QString path = qEnvironmentVariable("MIRAVO_FAKE_UPSCALER_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + "\n").toUtf8());
}

class Reporter
{
public:
    Reporter()
        : m_silent(qEnvironmentVariableIsSet("MIRAVO_FAKE_UPSCALER_SILENT"))
        , m_merge(qEnvironmentVariableIsSet("MIRAVO_FAKE_UPSCALER_MERGE"))
        , m_delayMs(envInt("MIRAVO_FAKE_UPSCALER_DELAY_MS", 0))
    {
    }

    void report(double percent)
    {
        if (m_delayMs > 0)
            QThread::msleep(m_delayMs);
        if (m_silent)
            return;
        m_pending += QByteArray::number(percent, 'f', 2) + "%\n";
        // In merge mode a file's end report waits for the next file's first one.
        if (m_merge && percent >= 100.0)
            return;
        flush();
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // One write, so the reader gets the reports in one piece.
        ssize_t written = ::write(STDERR_FILENO, m_pending.constData(), size_t(m_pending.size()));
        Q_UNUSED(written);
        m_pending.clear();
    }

private:
    bool m_silent;
    bool m_merge;
    int m_delayMs;
    QByteArray m_pending;
};

QString stemOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.left(dot);
}

// The real tool's rule for the files of an input folder.
bool takenFromFolder(const QString &fileName)
{
    static const QStringList suffixes{"png", "jpg", "jpeg", "webp", "bmp"};
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot > 0 && suffixes.contains(fileName.mid(dot + 1).toLower());
}

bool parseOptions(const QStringList &args, Options &options)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &flag = args[i];
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        if (flag == "-i")
            options.input = value;
        else if (flag == "-o")
            options.output = value;
        else if (flag == "-m")
            options.modelDir = value;
        else if (flag == "-n")
            options.modelName = value;
        else if (flag == "-s")
            options.scale = value.toInt();
        else if (flag == "-f")
            options.format = value;
        // other options of the real tool take a value and are ignored
    }
    return !options.input.isEmpty() && !options.output.isEmpty() && options.scale > 0;
}

// False when the result could not be written; an input it cannot read is skipped.
bool upscale(const QString &from, const QString &to, const Options &options, Reporter &reporter)
{
    static const QList<QByteArray> readable{"png", "jpeg", "webp"};
    QImageReader reader(from);
    reader.setDecideFormatFromContent(true);
    logLine(QString("input %1 %2").arg(QFileInfo(from).fileName(), QString(reader.format())));
    const QImage image = readable.contains(reader.format()) ? reader.read() : QImage();
    if (image.isNull()) {
        reporter.flush();
        fprintf(stderr, "Error: Couldn't read the image '%s'!\n", qPrintable(from));
        return true;
    }
    reporter.report(0);
    for (int step = 1; step <= 3; ++step)
        reporter.report(25.0 * step);
    QImage big =
        image.scaled(image.size() * options.scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (options.garbageModel)
        big.fill(Qt::black);
    big.setColorSpace(QColorSpace());
    QImageWriter writer(to, options.format.toLatin1());
    if (options.format == "png")
        writer.setQuality(89); // zlib level 1
    if (!writer.write(big)) {
        fprintf(stderr, "encode %s failed\n", qPrintable(to));
        return false;
    }
    reporter.report(100);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    logLine(QString("pid %1").arg(QCoreApplication::applicationPid()));
    logLine("args " + app.arguments().mid(1).join(' '));

    Options options;
    if (!parseOptions(app.arguments(), options)) {
        fprintf(stderr, "Usage: -i input -o output [-m models] [-n name] [-s scale] [-f format]\n");
        return 1;
    }
    const QDir models(options.modelDir);
    if (!QFileInfo::exists(models.filePath(options.modelName + ".param")) ||
        !QFileInfo::exists(models.filePath(options.modelName + ".bin"))) {
        fprintf(stderr, "model %s not found in %s\n", qPrintable(options.modelName),
                qPrintable(options.modelDir));
        return 2;
    }
    QFile param(models.filePath(options.modelName + ".param"));
    if (param.open(QIODevice::ReadOnly)) {
        const QByteArray head = param.read(7);
        options.garbageModel = !head.isEmpty() && head != "7767517";
    }

    if (qEnvironmentVariableIsSet("MIRAVO_FAKE_UPSCALER_HANG")) {
        for (;;)
            QThread::sleep(1);
    }

    QList<QPair<QString, QString>> jobs;
    const QFileInfo input(options.input);
    if (input.isDir()) {
        QDir(options.output).mkpath(".");
        const QFileInfoList files =
            QDir(options.input).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!takenFromFolder(file.fileName()))
                continue;
            jobs.append(
                {file.filePath(),
                 QDir(options.output).filePath(stemOf(file.fileName()) + "." + options.format)});
        }
    } else {
        jobs.append({options.input, options.output});
    }

    const int failAfter = envInt("MIRAVO_FAKE_UPSCALER_FAIL_AFTER", -1);
    Reporter reporter;
    int done = 0;
    for (const auto &job : jobs) {
        if (failAfter >= 0 && done >= failAfter) {
            reporter.flush();
            fprintf(stderr, "failing after %d files\n", done);
            return 3;
        }
        if (!upscale(job.first, job.second, options, reporter)) {
            reporter.flush();
            return 4;
        }
        ++done;
    }
    reporter.flush();
    return 0;
}
