#include "FileIO/JasperFileReader.h"

#include "FileIO/Codecs/Jpeg2000Codec.h"
#include "FileIO/Codecs/JpegCodec.h"
#include "FileIO/Codecs/PgxCodec.h"
#include "FileIO/Codecs/PnmCodec.h"
#include "FileIO/File.h"
#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"

#include <algorithm>

namespace Velnor::FileIO
{
namespace
{

constexpr SFormat kFormats[] = {
    {IsPnm, DecodePnm}, {IsJpeg2000, DecodeJpeg2000}, {IsJpeg, DecodeJpeg}, {IsPgx, DecodePgx}};

constexpr std::size_t kBlockSize = 1 << 16;

/// Enough for the largest image as a colour text file, the most wasteful of the formats.
constexpr std::size_t kMaxFileSize = 13 * kMaxFilePixels;

/// False at the end of the file.
bool AppendBlock(Bytes& bytes, std::FILE* file)
{
    const std::size_t size = bytes.size();
    bytes.resize(size + kBlockSize);
    bytes.resize(size + std::fread(&bytes[size], 1, kBlockSize, file));
    return bytes.size() == size + kBlockSize;
}

} // namespace

CJasperFileReader::CJasperFileReader(std::string fileName) : fileName_(std::move(fileName))
{
    const auto file = OpenFile(fileName_, "rb");
    if (!file)
        VELNOR_THROW(CFileIoError, "Unable to open file: " + fileName_);

    Bytes bytes;
    bool hasMore = AppendBlock(bytes, file.get());
    const auto& format = GetFormat(bytes);
    while (hasMore && bytes.size() < kMaxFileSize)
        hasMore = AppendBlock(bytes, file.get());
    Decode(format, bytes);
    ReadComponents();
}

const SFormat& CJasperFileReader::GetFormat(const Bytes& start) const
{
    for (const auto& format : kFormats)
        if (format.recognises(start))
            return format;
    VELNOR_THROW(CFileIoError, "Jasper does not support file format for image " + fileName_);
}

void CJasperFileReader::Decode(const SFormat& format, const Bytes& file)
{
    auto image = format.decode(file);
    if (!image)
        VELNOR_THROW(CFileIoError, "Unable to decode image " + fileName_);
    image_ = std::move(*image);
}

void CJasperFileReader::ReadComponents()
{
    auto& components = image_.components;
    if (image_.colourSpace == EColourSpace::kOther)
        VELNOR_THROW(CFileIoError, "Unexpected colour space");
    if (image_.colourSpace != EColourSpace::kRgb)
        return;
    if (components.size() != 3)
        VELNOR_THROW(CFileIoError, "RGB image must have 3 channels");
    if (components[0] == components[1] && components[0] == components[2])
        components.resize(1);
}

void CJasperFileReader::ReadImage(const GreyView& image) const
{
    if (image.width() != GetWidth() || image.height() != GetHeight())
        VELNOR_THROW(CFileIoError, "Mismatch in width and/or height");
    if (GetChannels() != 1)
        VELNOR_THROW(CFileIoError, "Only single channel images supported");
    const GreyView grey(image_.components[0].data(), GetWidth(), GetHeight());
    for (int y = 0; y < GetHeight(); ++y)
        std::copy_n(grey[y], GetWidth(), GetWritableRow(image, y));
}

} // namespace Velnor::FileIO
