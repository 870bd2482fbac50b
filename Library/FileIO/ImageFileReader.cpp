/*
 * Chooses a codec reader by the file's extension and passes the work on to it. The constructor
 * goes from extension to file type to codec, creates that one reader and copies its size and
 * channels; Read later hands the view to whichever reader is set. With none set, the object stays
 * invalid and Read throws.
 */
#include "FileIO/ImageFileReader.h"

#include "FileIO/BmpFileReader.h"
#include "FileIO/File.h"
#include "FileIO/FileIoError.h"
#include "FileIO/JasperFileReader.h"
#include "FileIO/PngFileReader.h"

#include <boost/make_shared.hpp>

namespace Velnor::FileIO
{

CImageFileReader::CImageFileReader(std::string fileName) : fileName_(std::move(fileName))
{
    const auto codec = GetCodec(GetFileType(GetExtension(fileName_)));
    // Tried before a codec reader is made, because the PNG and Jasper readers throw for a file
    // that does not open, where this class only stays invalid.
    if (codec == kNoCodec || !CanOpenFile())
        return;
    if (codec == kPngCodec)
        Open(pngReader_);
    else if (codec == kJasperCodec)
        Open(jasperReader_);
    else
        Open(bmpReader_);
}

void CImageFileReader::Read(const GreyView& image) const
{
    // ReadImage of the PNG reader changes that reader and releases its decoder. This method can
    // still be const, since a shared_ptr does not pass its constness on.
    if (pngReader_)
        pngReader_->ReadImage(image);
    else if (jasperReader_)
        jasperReader_->ReadImage(image);
    else if (bmpReader_)
        bmpReader_->ReadImage(image);
    else
        VELNOR_THROW(CFileIoError, "Either no codec or image does not exist for:" + fileName_);
}

std::string CImageFileReader::GetExtension(const std::string& fileName)
{
    return GetFileExtension(fileName);
}

CImageFileReader::EFileType CImageFileReader::GetFileType(const std::string& extension)
{
    // "pmn" is no slip to be mended: hosts may have files of that name.
    static constexpr SExtension<EFileType> kTypes[] = {{"png", kPngType},  {"pgm", kPnmType},   {"pmn", kPnmType},
                                                       {"jpg", kJpegType}, {"jpeg", kJpegType}, {"jp2", kJpeg2000Type},
                                                       {"bmp", kBmpType}};
    return LookUpExtension(kTypes, extension, kUnknownType);
}

CImageFileReader::ECodec CImageFileReader::GetCodec(EFileType type)
{
    switch (type)
    {
    case kPngType:
        return kPngCodec;
    case kPnmType:
    case kJpegType:
    case kJpeg2000Type:
        // This reader goes by the content, so a JPEG file named "a.pgm" is decoded all the same.
        return kJasperCodec;
    case kBmpType:
        return kBmpCodec;
    default:
        return kNoCodec;
    }
}

bool CImageFileReader::CanOpenFile() const
{
    return OpenFile(fileName_, "rb") != nullptr;
}

template <typename Reader>
void CImageFileReader::Open(boost::shared_ptr<Reader>& reader)
{
    // Needs the complete reader types, which the header only declares.
    reader = boost::make_shared<Reader>(fileName_);
    CopyHeader(*reader);
}

template <typename Reader>
void CImageFileReader::CopyHeader(const Reader& reader)
{
    width_ = reader.GetWidth();
    height_ = reader.GetHeight();
    channels_ = reader.GetChannels();
}

} // namespace Velnor::FileIO
