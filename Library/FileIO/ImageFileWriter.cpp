/*
 * Sends an image to the writer that the extension calls for. BMP and PGM share a function that
 * reports failure by returning false, so Write checks the size and throws on its behalf.
 */
#include "FileIO/ImageFileWriter.h"

#include "FileIO/File.h"
#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"
#include "FileIO/JasperFileDriver.h"
#include "FileIO/PlainImageFiles.h"
#include "FileIO/PngFileWriter.h"

namespace Velnor::FileIO
{

CImageFileWriter::CImageFileWriter(std::string fileName) : fileName_(std::move(fileName))
{
    // A name without an extension, such as "scan", passes here and is refused in Write.
    if (fileName_.empty())
        VELNOR_THROW(CFileIoError, "Empty filename is not allowed");
}

void CImageFileWriter::Write(const GreyView& image) const
{
    switch (GetFileType())
    {
    case kBmpType:
    case kPgmType:
        CheckSizeToWrite(image);
        // Looks at the extension again and picks BMP or PGM itself, so one call serves both cases.
        if (!WriteImageFile(image.data(), image.width(), image.height(), fileName_.c_str()))
            VELNOR_THROW(CFileIoError, "Error saving image to disk (" + fileName_ + ")");
        break;
    case kJpeg2000Type:
        CJasperFileDriver(fileName_).Write(image);
        break;
    case kPngType:
        CPngFileWriter(fileName_).Write(image);
        break;
    // Nothing has been opened yet, so "scan.tif" leaves no empty file behind.
    case kUnknownType:
        VELNOR_THROW(CFileIoError, "Unable to deduce file type for file: " + fileName_);
    }
}

std::string CImageFileWriter::GetExtension() const
{
    return GetFileExtension(fileName_);
}

CImageFileWriter::EFileType CImageFileWriter::GetFileType() const
{
    static constexpr SExtension<EFileType> kTypes[] = {
        {"bmp", kBmpType}, {"jp2", kJpeg2000Type}, {"png", kPngType}, {"pgm", kPgmType}};
    return LookUpExtension(kTypes, GetExtension(), kUnknownType);
}

} // namespace Velnor::FileIO
