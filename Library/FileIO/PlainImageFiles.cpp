/*
 * Writes 8-bit grey pixels as BMP or binary PGM through C streams. WriteImageFile refuses nulls
 * and empty sizes and picks a writer by extension; the two writers count on such checked
 * arguments. Results of single writes are not looked at, because the stream remembers an error and
 * FinishWriting reports it.
 */
#include "FileIO/PlainImageFiles.h"

#include "FileIO/File.h"
#include "Utils/LittleEndian.h"

#include <limits>

namespace Velnor::FileIO
{

using Utils::WriteUInt16LE;
using Utils::WriteUInt32LE;

namespace
{

// Names more formats than can be written here; the others are only recognised.
constexpr SExtension<EImageFileFormat> kFormats[] = {
    {"bmp", kBmpFormat},      {"jpeg", kJpegFormat}, {"jpg", kJpegFormat}, {"jp2", kJpeg2000Format},
    {"jpc", kJpeg2000Format}, {"pnm", kPnmFormat},   {"pgm", kPnmFormat},  {"tiff", kTiffFormat},
    {"pgx", kPgxFormat},      {"png", kPngFormat}};

constexpr std::uint32_t kNumColours = 256;
constexpr std::uint32_t kInfoHeaderSize = 40;
// 14 bytes of file header, 40 of info header and 256 colours of 4 bytes: 1078.
constexpr std::uint32_t kPixelDataOffset = 14 + kInfoHeaderSize + 4 * kNumColours;
constexpr std::uint32_t kPixelsPerMetre = 1000;

// Unusual, but harmless, and hosts may compare files byte by byte.
constexpr std::uint32_t kNumImportantColours = 32;
// The character '0', so the byte 0x30 and not a zero byte.
constexpr char kPaddingByte = '0';

void WriteBmpHeader(std::FILE* file, int width, int height, std::uint32_t imageSize)
{
    std::fputs("BM", file);
    WriteUInt32LE(kPixelDataOffset + imageSize, file);
    WriteUInt32LE(0, file); // reserved
    WriteUInt32LE(kPixelDataOffset, file);

    WriteUInt32LE(kInfoHeaderSize, file);
    WriteUInt32LE(width, file);
    // A positive height tells BMP readers that the bottom row comes first, the order in which
    // WriteBmpFile writes them.
    WriteUInt32LE(height, file);
    WriteUInt16LE(1, file); // planes
    WriteUInt16LE(8, file); // bits per pixel
    WriteUInt32LE(0, file); // no compression
    for (const auto value : {imageSize, kPixelsPerMetre, kPixelsPerMetre, kNumColours, kNumImportantColours})
        WriteUInt32LE(value, file);

    // Repeats the level in all four bytes, 0x80 becoming 0x80808080, so blue, green and red are
    // equal.
    for (std::uint32_t grey = 0; grey < kNumColours; ++grey)
        WriteUInt32LE(grey * 0x01010101U, file);
}

} // namespace

EImageFileFormat GetImageFileFormat(const char* fileName)
{
    return LookUpExtension(kFormats, GetFileExtension(fileName), kUnknownFormat);
}

bool WriteImageFile(const unsigned char* data, int width, int height, const char* fileName)
{
    if (!data || !fileName || width < 1 || height < 1)
        return false;
    const auto format = GetImageFileFormat(fileName);
    return (format == kBmpFormat && WriteBmpFile(data, width, height, fileName)) ||
           (format == kPnmFormat && WritePgmFile(data, width, height, fileName));
}

bool WriteBmpFile(const unsigned char* data, int width, int height, const char* fileName)
{
    // Rows are filled up to a multiple of 4 bytes: a width of 5 takes 3 more, and the outer
    // remainder turns 4 into 0 for a width of 8.
    const int padding = (4 - width % 4) % 4;
    const std::int64_t imageSize = (std::int64_t{width} + padding) * height;
    // The header stores offset plus image size in 32 bits, so a larger sum is refused before the
    // file is created.
    if (imageSize > std::numeric_limits<std::uint32_t>::max() - kPixelDataOffset)
        return false;
    auto file = OpenFile(fileName, "wb");
    if (!file)
        return false;

    WriteBmpHeader(file.get(), width, height, static_cast<std::uint32_t>(imageSize));
    // The index is signed so that the loop can end below 0, and a ptrdiff_t so that y * width is
    // not computed as an int.
    for (std::ptrdiff_t y = height - 1; y >= 0; --y)
    {
        std::fwrite(data + y * width, 1, width, file.get());
        for (int i = 0; i < padding; ++i)
            std::fputc(kPaddingByte, file.get());
    }
    return FinishWriting(std::move(file));
}

bool WritePgmFile(const unsigned char* data, int width, int height, const char* fileName)
{
    auto file = OpenFile(fileName, "wb");
    if (!file)
        return false;
    // Exactly one line end follows 255, and the pixels start right after it, without padding: 5 by
    // 2 pixels give 11 bytes of header and 10 of data.
    std::fprintf(file.get(), "P5\n%d\n%d\n255\n", width, height);
    std::fwrite(data, width, height, file.get());
    return FinishWriting(std::move(file));
}

} // namespace Velnor::FileIO
