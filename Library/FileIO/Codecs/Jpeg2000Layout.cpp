#include "FileIO/Codecs/Jpeg2000Layout.h"

#include <cmath>

namespace Velnor::FileIO
{
namespace
{

// Box types.
constexpr std::int64_t kHeaderBox = 0x6A703268;     // "jp2h"
constexpr std::int64_t kPaletteBox = 0x70636C72;    // "pclr"
constexpr std::int64_t kCodeStreamBox = 0x6A703263; // "jp2c"

// Markers.
constexpr std::int64_t kStartAndSize = 0xFF4FFF51;
constexpr std::int64_t kCodingStyle = 0xFF52;
constexpr std::int64_t kComponentCodingStyle = 0xFF53;
constexpr std::int64_t kStartOfTilePart = 0xFF90;
constexpr std::int64_t kStartOfData = 0xFF93;
constexpr std::int64_t kEndOfCodeStream = 0xFFD9;

constexpr int kMinTileBytes = 14; ///< its two markers
constexpr int kMaxLevels = 32;

/// Grey or colour, each with opacity.
constexpr int kMaxComponents = 4;

/// Reads big-endian fields. Beyond the end of the file they are 0, which is no box and no marker.
class CFieldReader
{
public:
    explicit CFieldReader(const Bytes& file) : file_(file) {}

    std::int64_t Read(int numBytes)
    {
        std::int64_t value = 0;
        for (int i = 0; i < numBytes; ++i, ++position_)
            value = value * 256 + (position_ < GetSize() ? file_[static_cast<std::size_t>(position_)] : 0);
        return value;
    }

    std::int64_t GetSize() const { return static_cast<std::int64_t>(file_.size()); }
    std::int64_t GetPosition() const { return position_; }
    void MoveTo(std::int64_t position) { position_ = position; }

private:
    const Bytes& file_;
    std::int64_t position_ = 0;
};

void CheckFileCanHold(bool canHold, const std::string& what)
{
    if (!canHold)
        VELNOR_THROW(CFileIoError, "JPEG 2000 header claims more " + what + " than the file can hold");
}

void CheckNumComponents(std::int64_t count)
{
    if (count > kMaxComponents)
        VELNOR_THROW(CFileIoError, "Unable to process " + std::to_string(count) + " channel images");
}

/// Moves to the start of the code stream. A palette multiplies the components on the way.
bool FindCodeStream(CFieldReader& reader)
{
    while (reader.GetPosition() < reader.GetSize())
    {
        const auto start = reader.GetPosition();
        auto length = reader.Read(4);
        const auto type = reader.Read(4);
        if (length == 1) // a length of eight bytes follows
            length = reader.Read(4) == 0 ? reader.Read(4) : 0;
        if (type == kCodeStreamBox)
            return true;
        if (start + length < reader.GetPosition())
            return false;
        if (type == kPaletteBox)
            CheckNumComponents(reader.Read(3) % 256);
        if (type != kHeaderBox) // whose content is boxes again
            reader.MoveTo(start + length);
    }
    return false;
}

class CCodeStreamWalk
{
public:
    explicit CCodeStreamWalk(CFieldReader& reader) : reader_(reader) {}

    /// True if the stream reaches its end marker, and has a part of every tile on the way.
    bool Run()
    {
        if (reader_.Read(4) != kStartAndSize || !ReadSize())
            return false;
        for (auto marker = reader_.Read(2); marker != kEndOfCodeStream; marker = reader_.Read(2))
            if (!(marker == kStartOfData ? SkipData() : ReadSegment(marker)))
                return false;
        return std::count(hasTile_.begin(), hasTile_.end(), false) == 0;
    }

private:
    bool ReadSize()
    {
        const auto start = reader_.GetPosition();
        const auto length = reader_.Read(2);
        reader_.Read(2); // capabilities
        std::int64_t fields[8] = {};
        for (auto& field : fields)
            field = reader_.Read(4);
        const auto [right, bottom, left, top, tileWidth, tileHeight, tileLeft, tileTop] = fields;
        const auto numComponents = reader_.Read(2);
        if (tileWidth == 0 || tileHeight == 0 || tileLeft > left || tileTop > top || numComponents == 0)
            return false;

        width_ = right - left;
        height_ = bottom - top;
        CheckClaimedSize(width_, height_);
        CheckNumComponents(numComponents);
        for (int component = 0; component < numComponents; ++component)
            CheckSampleFormat(reader_.Read(3) >> 16 < 8); // the sign bit, and the depth less one

        const double numTiles = std::ceil(static_cast<double>(right - tileLeft) / static_cast<double>(tileWidth)) *
                                std::ceil(static_cast<double>(bottom - tileTop) / static_cast<double>(tileHeight));
        CheckFileCanHold(numTiles * kMinTileBytes <= static_cast<double>(reader_.GetSize()), "tiles");
        hasTile_.resize(static_cast<std::size_t>(numTiles));
        reader_.MoveTo(start + length);
        return true;
    }

    bool ReadSegment(std::int64_t marker)
    {
        const auto start = reader_.GetPosition();
        const auto length = reader_.Read(2);
        if (marker >> 8 != 0xFF || length < 2)
            return false;
        if (marker == kStartOfTilePart && !ReadTilePart(start - 2))
            return false;
        if (marker == kCodingStyle || marker == kComponentCodingStyle)
            CheckCodingStyle(marker == kCodingStyle);
        reader_.MoveTo(start + length);
        return true;
    }

    bool ReadTilePart(std::int64_t start)
    {
        const auto tile = static_cast<std::size_t>(reader_.Read(2));
        const auto length = reader_.Read(4);
        if (tile >= hasTile_.size())
            return false;
        hasTile_[tile] = true;
        tilePartEnd_ = length == 0 ? reader_.GetSize() - 2 : start + length; // 0 means up to the end marker
        return true;
    }

    bool SkipData()
    {
        if (tilePartEnd_ < reader_.GetPosition())
            return false;
        reader_.MoveTo(tilePartEnd_);
        return true;
    }

    /// Each precinct of each resolution has a packet of at least one byte in each layer.
    void CheckCodingStyle(bool isForAllComponents)
    {
        if (!isForAllComponents)
            reader_.Read(1); // which one
        const bool hasPrecincts = reader_.Read(1) % 2 == 1;
        const auto numLayers = isForAllComponents ? (reader_.Read(4) >> 8) & 0xFFFF : 1;
        const int numLevels = std::min(static_cast<int>(reader_.Read(1)), kMaxLevels);
        reader_.Read(4); // code blocks and wavelet

        std::int64_t numPrecincts = 0;
        for (int level = numLevels; level >= 0; --level)
        {
            const auto exponents = hasPrecincts ? reader_.Read(1) : 0xFF;
            const auto across = width_ >> level >> (exponents % 16);
            const auto down = height_ >> level >> (exponents / 16);
            numPrecincts += std::max<std::int64_t>(across, level == 0) * std::max<std::int64_t>(down, level == 0);
        }
        CheckFileCanHold(numPrecincts * numLayers <= reader_.GetSize(), "packets");
    }

    CFieldReader& reader_;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::int64_t tilePartEnd_ = 0;
    std::vector<bool> hasTile_;
};

} // namespace

bool CheckJpeg2000Layout(const Bytes& file, bool isCodeStream)
{
    CFieldReader reader(file);
    return (isCodeStream || FindCodeStream(reader)) && CCodeStreamWalk(reader).Run();
}

} // namespace Velnor::FileIO
