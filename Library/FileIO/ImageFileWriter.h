#pragma once

#include "Utils/ImageTypes.h"

#include <string>

namespace Velnor::FileIO
{

/// The one way to write an image file. The extension chooses the format: bmp, jp2, png or pgm, in any case.
class CImageFileWriter
{
public:
    /// @throws CFileIoError for an empty name
    explicit CImageFileWriter(std::string fileName);

    /// Writes in place, so a failure can leave part of a file.
    /// @throws CFileIoError for another extension, an empty image, and a file that is not written completely
    void Write(const GreyView& image) const;

private:
    enum EFileType
    {
        kBmpType,
        kJpeg2000Type,
        kPngType,
        kPgmType,
        kUnknownType
    };

    std::string GetExtension() const;
    EFileType GetFileType() const;

    std::string fileName_;
};

} // namespace Velnor::FileIO
