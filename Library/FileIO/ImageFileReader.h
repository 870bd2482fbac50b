#pragma once

#include "Utils/ImageTypes.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Velnor::FileIO
{

class CBmpFileReader;
class CJasperFileReader;
class CPngFileReader;

/// The one way to read an image file. The extension alone chooses the codec reader.
class CImageFileReader
{
public:
    /// Reads at least the header. An unknown extension, or a file that does not open, only makes the reader invalid.
    /// @throws CFileIoError if the codec reader refuses the file
    explicit CImageFileReader(std::string fileName);

    bool IsValid() const { return pngReader_ || jasperReader_ || bmpReader_; }

    // All 0 for a reader that is not valid.
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetChannels() const { return channels_; }

    /// Fills a view of the image's size, once. Only images of one channel can be read.
    /// @throws CFileIoError, possibly with some pixels written
    void Read(const GreyView& image) const;

private:
    enum EFileType
    {
        kUnknownType = -1,
        kPngType,
        kPnmType,
        kJpegType,
        kJpeg2000Type,
        kBmpType
    };

    enum ECodec
    {
        kNoCodec = -1,
        kPngCodec,
        kJasperCodec,
        kBmpCodec
    };

    static std::string GetExtension(const std::string& fileName);
    static EFileType GetFileType(const std::string& extension);
    static ECodec GetCodec(EFileType type);
    bool CanOpenFile() const;

    template <typename Reader>
    void Open(boost::shared_ptr<Reader>& reader);
    template <typename Reader>
    void CopyHeader(const Reader& reader);

    // At most one is set.
    boost::shared_ptr<CBmpFileReader> bmpReader_;
    boost::shared_ptr<CPngFileReader> pngReader_;
    boost::shared_ptr<CJasperFileReader> jasperReader_;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    std::string fileName_;
};

} // namespace Velnor::FileIO
