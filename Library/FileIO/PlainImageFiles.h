#pragma once

// The library's own writers. Pixels are width times height bytes, top row first.
// Each returns false unless the file was written completely.
namespace Velnor::FileIO
{

enum EImageFileFormat : int
{
    kBmpFormat = 0,
    kJpegFormat = 1,
    kJpeg2000Format = 2,
    kPnmFormat = 3,
    kTiffFormat = 4,
    kPgxFormat = 5,
    kPngFormat = 6,
    kUnknownFormat = 7
};

/// By the extension, in any case.
EImageFileFormat GetImageFileFormat(const char* fileName);

/// Writes BMP or PGM, as the name says. False, with no file created, for any other format, a null or no pixels.
bool WriteImageFile(const unsigned char* data, int width, int height, const char* fileName);

bool WriteBmpFile(const unsigned char* data, int width, int height, const char* fileName);
bool WritePgmFile(const unsigned char* data, int width, int height, const char* fileName);

} // namespace Velnor::FileIO
