#pragma once

#include "FileIO/Codecs/DecodedImage.h"
#include "Utils/ImageTypes.h"

#include <string>

namespace Velnor::FileIO
{

/// Reads the formats that are recognised from a file's content: JPEG, JPEG 2000 (file and code stream), PNM and PGX.
/// Every failure is a CFileIoError.
class CJasperFileReader
{
public:
    /// Decodes the whole image.
    explicit CJasperFileReader(std::string fileName);

    int GetWidth() const { return image_.width; }
    int GetHeight() const { return image_.height; }

    /// Three equal colour components count as one channel.
    int GetChannels() const { return image_.GetNumComponents(); }

    /// Fills a view of the image's size, if there is one channel.
    void ReadImage(const GreyView& image) const;

private:
    const SFormat& GetFormat(const Bytes& start) const;
    void Decode(const SFormat& format, const SInputFile& file);
    void ReadComponents();

    std::string fileName_;
    SDecodedImage image_;
};

} // namespace Velnor::FileIO
