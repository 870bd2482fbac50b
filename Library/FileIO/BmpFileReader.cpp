#include "FileIO/BmpFileReader.h"

#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"

#include <algorithm>
#include <numeric>

namespace Velnor::FileIO
{
namespace
{

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kCoreHeader2Size = 64;
constexpr std::uint32_t kDibHeaderSizes[] = {kCoreHeaderSize, 40, 52, 56, kCoreHeader2Size, 108, 124};
constexpr std::size_t kNumIndices = 256;

} // namespace

CBmpFileReader::CBmpFileReader(std::string fileName) : fileName_(std::move(fileName))
{
    ReadHeader();
}

void CBmpFileReader::ReadHeader()
{
    stream_.open(fileName_, std::ios::binary);
    if (!stream_.is_open())
        VELNOR_THROW(CFileIoError, "Unable to open stream for file " + fileName_);
    stream_.exceptions(std::ios::failbit | std::ios::badbit);
    try
    {
        ReadFileHeader();
        ReadDibHeader();
        ReadColourTable();
        stream_.seekg(pixelDataOffset_);
    }
    catch (const std::ios_base::failure& failure)
    {
        VELNOR_THROW(CFileIoError,
                     std::string("ios_base::failure exception caught while reading header.  e.what() - ") +
                         failure.what());
    }
}

void CBmpFileReader::ReadFileHeader()
{
    CheckSignature();
    stream_.ignore(8); // file size and reserved fields
    pixelDataOffset_ = ReadUnsigned(4);
}

void CBmpFileReader::CheckSignature()
{
    char signature[2] = {};
    stream_.read(signature, sizeof signature);
    if (signature[0] != 'B' || signature[1] != 'M')
        VELNOR_THROW(CFileIoError, "File " + fileName_ + " is not a valid BMP file");
}

void CBmpFileReader::ReadDibHeader()
{
    const std::streamoff start = stream_.tellg();
    dibHeaderSize_ = ReadUnsigned(4);
    CheckDibHeaderSize();
    if (dibHeaderSize_ == kCoreHeaderSize)
        ReadCoreHeader();
    else
        ReadInfoHeader();
    stream_.seekg(start + dibHeaderSize_);
}

void CBmpFileReader::CheckDibHeaderSize() const
{
    if (std::count(std::begin(kDibHeaderSizes), std::end(kDibHeaderSizes), dibHeaderSize_) == 0)
        VELNOR_THROW(CFileIoError, "Unknown DIB Header type");
    if (dibHeaderSize_ == kCoreHeader2Size)
        VELNOR_THROW(CFileIoError, "Don't know how to read BITMAPCOREHEADER2");
}

void CBmpFileReader::ReadCoreHeader()
{
    const auto width = ReadUnsigned(2);
    const auto height = ReadUnsigned(2);
    const auto planes = ReadUnsigned(2);
    SetLayout(width, height, planes, ReadUnsigned(2));
}

void CBmpFileReader::ReadInfoHeader()
{
    const std::int64_t width = static_cast<std::int32_t>(ReadUnsigned(4));
    const std::int64_t height = static_cast<std::int32_t>(ReadUnsigned(4));
    const auto planes = ReadUnsigned(2);
    const auto bitsPerPixel = ReadUnsigned(2);
    const auto compression = ReadUnsigned(4);
    stream_.ignore(12); // image size and resolutions
    coloursUsed_ = ReadUnsigned(4);

    if (compression != 0)
        VELNOR_THROW(CFileIoError, "Only uncompressed bitmaps supported");
    topDown_ = height < 0;
    SetLayout(width, std::abs(height), planes, bitsPerPixel);
}

void CBmpFileReader::SetLayout(std::int64_t width, std::int64_t height, unsigned planes, unsigned bitsPerPixel)
{
    if (planes != 1)
        VELNOR_THROW(CFileIoError, "Error reading " + fileName_ + ", no. planes not 1");
    if (bitsPerPixel != 8)
        VELNOR_THROW(CFileIoError, "Only 8bpp image currently supported");
    CheckClaimedSize(width, height);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

void CBmpFileReader::ReadColourTable()
{
    if (coloursUsed_ == 0)
        ReadUncountedColourTable();
    else
        ReadCountedColourTable();
    if (stream_.tellg() > std::streamoff{pixelDataOffset_})
        VELNOR_THROW(CFileIoError, "Colour table ends after start of pixel data");
}

/// Nothing is allocated from the header's count. Only the entries that a pixel can name are read and kept; the rest
/// are passed over with one seek, so that a count that the file cannot hold costs nothing.
void CBmpFileReader::ReadCountedColourTable()
{
    const auto numNamed = std::min<std::uint32_t>(coloursUsed_, kNumIndices);
    for (std::uint32_t index = 0; index < numNamed; ++index)
        if (const auto grey = ReadGreyEntry())
            greyOfIndex_.push_back(*grey);
        else
            VELNOR_THROW(CFileIoError, "Non-grayscale image reading not supported");
    stream_.seekg(std::streamoff{coloursUsed_ - numNamed} * GetColourTableEntrySize(), std::ios::cur);
}

/// Without a count, the table has an entry for every index. It is applied if it is grey and lies before the pixels,
/// as other programs apply it. Otherwise each index stands for its grey level, as files without room for a table, or
/// with a coloured one, have always been read.
void CBmpFileReader::ReadUncountedColourTable()
{
    greyOfIndex_.resize(kNumIndices);
    std::iota(greyOfIndex_.begin(), greyOfIndex_.end(), 0);
    const std::streamoff tableSize = kNumIndices * GetColourTableEntrySize();
    if (stream_.tellg() + tableSize > std::streamoff{pixelDataOffset_})
        return;

    std::vector<unsigned char> table;
    for (std::size_t index = 0; index < kNumIndices; ++index)
        if (const auto grey = ReadGreyEntry())
            table.push_back(*grey);
        else
            return;
    greyOfIndex_ = std::move(table);
}

/// Blue, green and red, and after an info header a byte that is not used. Nothing if it is a colour.
std::optional<unsigned char> CBmpFileReader::ReadGreyEntry()
{
    char entry[4] = {};
    stream_.read(entry, GetColourTableEntrySize());
    if (entry[0] != entry[1] || entry[0] != entry[2])
        return std::nullopt;
    return static_cast<unsigned char>(entry[0]);
}

int CBmpFileReader::GetColourTableEntrySize() const
{
    return dibHeaderSize_ == kCoreHeaderSize ? 3 : 4;
}

void CBmpFileReader::ReadImage(const GreyView& image)
{
    if (image.width() != width_ || image.height() != height_)
        VELNOR_THROW(CFileIoError, "Incorrect image size");
    if (!stream_.is_open())
        VELNOR_THROW(CFileIoError, "File stream is not open");

    const std::string during = " caught while reading image data.";
    try
    {
        ReadRows(image);
        stream_.close();
    }
    catch (const std::ios_base::failure& failure)
    {
        VELNOR_THROW(CFileIoError, "ios_base::failure exception" + during + "  e.what() - " + failure.what());
    }
    catch (const std::exception& error)
    {
        VELNOR_THROW(CFileIoError, "std::exception" + during + "  e.what() - " + error.what());
    }
    catch (...)
    {
        VELNOR_THROW(CFileIoError, "Unknown exception" + during);
    }
}

void CBmpFileReader::ReadRows(const GreyView& image)
{
    const int padding = (4 - width_ % 4) % 4;
    for (int stored = 0; stored < height_; ++stored)
    {
        unsigned char* const row = GetWritableRow(image, topDown_ ? stored : height_ - 1 - stored);
        stream_.read(reinterpret_cast<char*>(row), width_);
        std::transform(row, row + width_, row, [&](unsigned char index) { return greyOfIndex_.at(index); });
        stream_.ignore(padding);
    }
}

/// Little-endian.
std::uint32_t CBmpFileReader::ReadUnsigned(int numBytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value |= static_cast<std::uint32_t>(stream_.get()) << (8 * i);
    return value;
}

} // namespace Velnor::FileIO
