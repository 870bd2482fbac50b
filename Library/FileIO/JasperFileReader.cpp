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

constexpr std::size_t kBlockSize = 1 << 16;

/// Enough for the largest image as a PGX file, whose header lies in its first block.
constexpr std::int64_t kMaxFileSize = static_cast<std::int64_t>(kBlockSize) + kMaxFilePixels;

/// For the codecs that decode from memory. No more of the file is read than the image that its header declares may
/// need, so that a small image followed by a great deal costs no more than the small image.
template <std::optional<SDecodedImage> (*Decode)(const Bytes&), std::int64_t (*GetMostBytes)(const Bytes&)>
std::optional<SDecodedImage> DecodeInMemory(const SInputFile& input)
{
    const auto fileSize = std::max<std::int64_t>(input.size, 0);
    Bytes bytes(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, kBlockSize)));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), input.file));
    const auto size = static_cast<std::size_t>(std::min({fileSize, GetMostBytes(bytes), kMaxFileSize}));
    const auto start = bytes.size();
    bytes.resize(size);
    if (size > start)
        bytes.resize(start + std::fread(&bytes[start], 1, size - start, input.file));
    return Decode(bytes);
}

constexpr SFormat kFormats[] = {{IsPnm, DecodePnm},
                                {IsJpeg2000, DecodeJpeg2000},
                                {IsJpeg, DecodeJpeg},
                                {IsPgx, DecodeInMemory<DecodePgx, GetMostPgxBytes>}};

/// -1 if no seek finds it.
std::int64_t GetFileSize(std::FILE* file)
{
    const bool isAtEnd = std::fseek(file, 0, SEEK_END) == 0;
    const long size = isAtEnd ? std::ftell(file) : -1;
    std::rewind(file);
    return size;
}

} // namespace

CJasperFileReader::CJasperFileReader(std::string fileName) : fileName_(std::move(fileName))
{
    const auto file = OpenFile(fileName_, "rb");
    if (!file)
        VELNOR_THROW(CFileIoError, "Unable to open file: " + fileName_);

    const SInputFile input{file.get(), GetFileSize(file.get())};
    Bytes start(kBlockSize);
    start.resize(input.size < 0 ? 0 : std::fread(start.data(), 1, start.size(), file.get()));
    const auto& format = GetFormat(start);
    std::rewind(file.get());
    Decode(format, input);
    ReadComponents();
}

const SFormat& CJasperFileReader::GetFormat(const Bytes& start) const
{
    for (const auto& format : kFormats)
        if (format.recognises(start))
            return format;
    VELNOR_THROW(CFileIoError, "Jasper does not support file format for image " + fileName_);
}

void CJasperFileReader::Decode(const SFormat& format, const SInputFile& file)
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
    // exiv2 marks a grey file that it edits as sRGB: one component is grey whatever its box says.
    if (image_.colourSpace != EColourSpace::kRgb || components.size() <= 1) // grey, or not decoded
        return;
    if (components.size() != 3)
        VELNOR_THROW(CFileIoError, "RGB image must have 3 channels");
    if (components[0] == components[1] && components[0] == components[2])
        image_.MakeGrey();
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
