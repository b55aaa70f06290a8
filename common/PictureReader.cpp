#include "PictureReader.h"

#include <QColorSpace>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>

namespace {
// libjpeg ends a failed call through error_exit: it jumps back here instead of exiting.
struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure *>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr, int) {}

// A conversion from a CMYK profile to sRGB, with the perceptual intent, as viewers show a print
// file. Empty (false from open) when the profile is not a CMYK one.
struct CmykToSrgb
{
    cmsHPROFILE source = nullptr;
    cmsHPROFILE target = nullptr;
    cmsHTRANSFORM transform = nullptr;

    bool open(const void *profile, cmsUInt32Number size, cmsUInt32Number cmykFormat)
    {
        source = cmsOpenProfileFromMem(profile, size);
        if (!source || cmsGetColorSpace(source) != cmsSigCmykData)
            return false;
        target = cmsCreate_sRGBProfile();
        // lcms2 makes a version 4 profile, and version 4 forces black point compensation on a
        // perceptual conversion. Viewers convert with the photo's own profile's rules: unless
        // that is a version 4 profile itself, without it.
        cmsSetProfileVersion(target, 2.1);
        transform =
            cmsCreateTransform(source, cmykFormat, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        return transform != nullptr;
    }

    ~CmykToSrgb()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (target)
            cmsCloseProfile(target);
        if (source)
            cmsCloseProfile(source);
    }
};

// The converted picture in sRGB, at scaledTo when that is valid.
QImage inSrgb(QImage picture, const QSize &scaledTo)
{
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    if (scaledTo.isValid() && picture.size() != scaledTo)
        picture = picture.scaled(scaledTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// Everything one CMYK JPEG decode holds. It lives on the heap so that it keeps its values across
// the jump from a libjpeg failure, and it lets go of all of it however the decode ends.
struct CmykDecode
{
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    bool created = false;
    FILE *file = nullptr;
    JOCTET *profileData = nullptr;
    unsigned int profileSize = 0;
    CmykToSrgb conversion;
    std::vector<JSAMPLE> row;
    QImage picture;

    ~CmykDecode()
    {
        std::free(profileData);
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

// The smallest libjpeg reduction (1/1 to 1/8) that still covers size.
int reductionFor(const jpeg_decompress_struct &info, const QSize &size)
{
    for (int denominator : {8, 4, 2}) {
        if (int(info.image_width) / denominator >= size.width() &&
            int(info.image_height) / denominator >= size.height())
            return denominator;
    }
    return 1;
}

// A CMYK (or YCCK) JPEG with an embedded CMYK profile, converted through that profile. Null for
// any other file, which the image loader reads as it is: without a profile, its plain conversion
// is what viewers show too.
QImage readProfiledCmykJpeg(const QString &path, const QSize &scaledTo)
{
    const auto d = std::make_unique<CmykDecode>();
    d->file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!d->file)
        return {};
    d->info.err = jpeg_std_error(&d->failure.manager);
    d->failure.manager.error_exit = jumpBack;
    d->failure.manager.emit_message = stayQuiet;
    if (setjmp(d->failure.jump))
        return {};
    jpeg_create_decompress(&d->info);
    d->created = true;
    jpeg_stdio_src(&d->info, d->file);
    jpeg_save_markers(&d->info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d->info, TRUE);
    if (d->info.jpeg_color_space != JCS_CMYK && d->info.jpeg_color_space != JCS_YCCK)
        return {};
    if (!jpeg_read_icc_profile(&d->info, &d->profileData, &d->profileSize))
        return {};
    // Photoshop, and every writer that marks its file as Adobe's does, stores CMYK inverted.
    if (!d->conversion.open(d->profileData, d->profileSize,
                            d->info.saw_Adobe_marker ? TYPE_CMYK_8_REV : TYPE_CMYK_8))
        return {};

    d->info.out_color_space = JCS_CMYK;
    if (scaledTo.isValid()) {
        d->info.scale_num = 1;
        d->info.scale_denom = unsigned(reductionFor(d->info, scaledTo));
    }
    jpeg_start_decompress(&d->info);
    d->picture =
        QImage(int(d->info.output_width), int(d->info.output_height), QImage::Format_RGB888);
    if (d->picture.isNull() || d->info.output_components != 4)
        return {};
    d->row.resize(size_t(d->info.output_width) * 4);
    while (d->info.output_scanline < d->info.output_height) {
        const int y = int(d->info.output_scanline);
        JSAMPROW rows[1] = {d->row.data()};
        jpeg_read_scanlines(&d->info, rows, 1);
        cmsDoTransform(d->conversion.transform, d->row.data(), d->picture.scanLine(y),
                       d->info.output_width);
    }
    jpeg_finish_decompress(&d->info);
    return inSrgb(d->picture, scaledTo);
}

// A CMYK TIFF (8 or 16 bits, in strips, channels interleaved) with an embedded CMYK profile,
// converted through that profile; null for any other file, as above.
QImage readProfiledCmykTiff(const QString &path, const QSize &scaledTo)
{
    const std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(
        TIFFOpen(QFile::encodeName(path).constData(), "r"), TIFFClose);
    if (!tiff)
        return {};
    uint16_t photometric = 0, samples = 0, bits = 0, planes = 0, inks = 0;
    uint32_t width = 0, height = 0, profileSize = 0;
    void *profile = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) ||
        photometric != PHOTOMETRIC_SEPARATED || TIFFIsTiled(tiff.get()) ||
        !TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile))
        return {};
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planes);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inks);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (samples != 4 || (bits != 8 && bits != 16) || planes != PLANARCONFIG_CONTIG ||
        inks != INKSET_CMYK || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return {};
    CmykToSrgb conversion;
    if (!conversion.open(profile, profileSize, bits == 8 ? TYPE_CMYK_8 : TYPE_CMYK_16))
        return {};
    QImage picture(int(width), int(height), QImage::Format_RGB888);
    if (picture.isNull())
        return {};
    std::vector<uchar> row(size_t(TIFFScanlineSize64(tiff.get())));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0)
            return {};
        cmsDoTransform(conversion.transform, row.data(), picture.scanLine(int(y)), width);
    }
    return inSrgb(picture, scaledTo);
}

// Applies an EXIF orientation as Qt's reader does (mirror or flip, then a quarter turn
// clockwise), keeping the colour space: Qt 6.4's quarter turns drop it.
QImage turned(QImage picture, QImageIOHandler::Transformations how)
{
    const QColorSpace space = picture.colorSpace();
    const bool mirror = how.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = how.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        picture = picture.mirrored(mirror, flip);
    if (how.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(90));
    picture.setColorSpace(space);
    return picture;
}

// Reads with the image loader, the allocation limit raised when the picture needs more. The
// limit is one value for the whole process, and the model test reads on the GUI thread while a
// worker reads: the raise, the read and the restore happen under one lock, so no reader restores
// a value another one raised, nor reads under a limit lowered meanwhile.
QImage readWithRoom(QImageReader &reader)
{
    static std::mutex limitLock;
    const QSize size = reader.size();
    const std::lock_guard<std::mutex> hold(limitLock);
    const int previous = QImageReader::allocationLimit();
    bool raised = false;
    if (previous > 0 && size.isValid()) {
        // 8 bytes a pixel covers the widest format the reader picks (16-bit RGBA).
        const qint64 neededMb = qint64(size.width()) * size.height() * 8 / (1024 * 1024) + 1;
        if (neededMb > previous) {
            QImageReader::setAllocationLimit(int(std::min<qint64>(neededMb, INT_MAX)));
            raised = true;
        }
    }
    QImage picture = reader.read();
    if (raised)
        QImageReader::setAllocationLimit(previous);
    return picture;
}
} // namespace

QImage PictureReader::read(const QString &path, bool upright, const QSize &scaledTo)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage picture;
    if (reader.format() == "jpeg")
        picture = readProfiledCmykJpeg(path, scaledTo);
    else if (reader.format() == "tiff")
        picture = readProfiledCmykTiff(path, scaledTo);
    if (picture.isNull()) {
        if (scaledTo.isValid())
            reader.setScaledSize(scaledTo);
        picture = readWithRoom(reader);
    }
    if (upright && !picture.isNull())
        picture = turned(picture, reader.transformation());
    return picture;
}

QSize PictureReader::shownSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
               ? size.transposed()
               : size;
}

QImage PictureReader::forScreen(const QImage &picture)
{
    const QColorSpace srgb(QColorSpace::SRgb);
    if (!picture.colorSpace().isValid() || picture.colorSpace() == srgb)
        return picture;
    return picture.convertedToColorSpace(srgb);
}
