#include "FileIO/Codecs/Jpeg2000Packets.h"

#include "FileIO/Codecs/Jpeg2000Geometry.h"

#include <array>
#include <climits>

namespace Velnor::FileIO
{
namespace
{

using namespace Jpeg2000Geometry;

// Of the coding style marker.
constexpr int kStartOfPacketStyle = 0x02;
constexpr int kEndOfPacketHeaderStyle = 0x04;

constexpr int kStartOfPacket = 0xFF91;
constexpr int kStartOfPacketBytes = 6;
constexpr int kEndOfPacketHeader = 0xFF92;

constexpr int kTreeStart = 999;        ///< OpenJPEG's value of a tag tree node that no bit has given yet
constexpr int kMaxTreeLevels = 32;     ///< of a tree of fewer than 2^31 leaves
constexpr int kFirstNumLengthBits = 3; ///< of a code-block's lengths, when it is first included
constexpr int kMaxLengthBits = 32;
constexpr int kMaxBitPlanes = 30; ///< OpenJPEG decodes no code-block of more

// The passes that a segment may hold, by code-block style: one when each pass ends one; in bypass 10 at first, then
// 2 and 1 in turn; else 109.
constexpr int kPassesInATerminatedSegment = 1;
constexpr int kPassesBeforeBypass = 10;
constexpr int kPassesInASegment = 109;

constexpr std::size_t kWindowSize = 1 << 16;

// Time in nanoseconds on the machine where OpenJPEG's costs were measured, of what this reading does, which
// OpenJPEG does again: walking the progressions, reading the bits of the headers, and laying out the precincts and
// code-blocks. Counted and measured: 0.47 and 0.40 s for the 1.05 million code-blocks of 8 by 8 of an honest file of
// 8192 by 8192, 0.52 and 0.28 s for its 393,216 precincts of 32 by 32, 0.70 and 0.34 s for 16.8 MB of headers that
// give 164 passes each, 10.4 and 1.0 s for a walk of 31 changes of the progression.
constexpr double kStepNs = kJpeg2000PacketStepNs;
constexpr double kPacketNs = 100.0;
constexpr double kBitNs = 5.0;
constexpr double kTreeVisitNs = 5.0;
constexpr double kPrecinctNs = 200.0; ///< of laying out a precinct in a band, and its trees
constexpr double kBlockNs = 100.0;

/// The data of a tile's parts, one after the other, read through a window of the file. Beyond its end, 0.
class CTileData
{
public:
    CTileData(std::FILE* file, const std::vector<SJpeg2000Span>& parts) : file_(file), parts_(parts)
    {
        for (const auto& part : parts_)
        {
            partStarts_.push_back(size_);
            size_ += part.end - part.start;
        }
    }

    std::int64_t GetSize() const { return size_; }

    int operator[](std::int64_t offset)
    {
        if (offset < 0 || offset >= size_)
            return 0;
        if (offset < windowStart_ || offset >= windowStart_ + static_cast<std::int64_t>(window_.size()))
            Fill(offset);
        const auto index = static_cast<std::size_t>(offset - windowStart_);
        return index < window_.size() ? window_[index] : 0;
    }

private:
    /// From the part that holds the offset, up to its end.
    void Fill(std::int64_t offset)
    {
        const auto part = static_cast<std::size_t>(std::upper_bound(partStarts_.begin(), partStarts_.end(), offset) -
                                                   partStarts_.begin() - 1);
        const auto position = parts_[part].start + offset - partStarts_[part];
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(kWindowSize), parts_[part].end - position));
        window_.resize(count);
        windowStart_ = offset;
        const bool moved = std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
        window_.resize(moved ? std::fread(window_.data(), 1, count, file_) : 0);
    }

    std::FILE* file_;
    const std::vector<SJpeg2000Span>& parts_;
    std::vector<std::int64_t> partStarts_; ///< of each part in the tile's data
    std::int64_t size_ = 0;
    std::int64_t windowStart_ = 0;
    Bytes window_;
};

/// OpenJPEG's reader of packet header bits: after a byte 0xFF, the next gives only seven. Past its end it reads 0.
class CBitReader
{
public:
    CBitReader(CTileData& data, std::int64_t start, std::int64_t end)
        : data_(data), start_(start), position_(start), end_(end)
    {}

    std::uint32_t Read(int numBits)
    {
        std::uint32_t value = 0;
        for (int bit = numBits - 1; bit >= 0; --bit)
            value |= ReadBit() << bit;
        return value;
    }

    /// Moves to the next byte, past the bits that stuffing after 0xFF leaves. False if none is left for them.
    bool Align()
    {
        if ((buffer_ & 0xFF) == 0xFF && !ReadByte())
            return false;
        numBits_ = 0;
        return true;
    }

    std::int64_t GetNumBytes() const { return position_ - start_; }
    std::int64_t GetNumBitsRead() const { return numBitsRead_; }

private:
    std::uint32_t ReadBit()
    {
        ++numBitsRead_;
        if (numBits_ == 0)
            ReadByte();
        --numBits_;
        return buffer_ >> numBits_ & 1;
    }

    bool ReadByte()
    {
        buffer_ = buffer_ << 8 & 0xFFFF;
        numBits_ = buffer_ == 0xFF00 ? 7 : 8;
        if (position_ >= end_)
            return false;
        buffer_ |= static_cast<std::uint32_t>(data_[position_++]);
        return true;
    }

    CTileData& data_;
    std::int64_t start_;
    std::int64_t position_;
    std::int64_t end_;
    std::uint32_t buffer_ = 0;
    int numBits_ = 0;
    std::int64_t numBitsRead_ = 0;
};

/// A node of a tag tree: OpenJPEG's value, and the least value that the bits read so far allow.
struct STreeNode
{
    std::int32_t parent; ///< -1 for the root
    std::int32_t value;
    std::int32_t low;
};

/// OpenJPEG's tag trees, of all the precincts of a tile in one list: each level of a tree halves the one below,
/// rounding up, down to one node; a leaf's value is known once it lies below the threshold asked for.
class CTagTrees
{
public:
    /// Adds a tree of `width` by `height` leaves, and gives its first leaf.
    std::int64_t Add(std::int64_t width, std::int64_t height)
    {
        const auto first = static_cast<std::int64_t>(nodes_.size());
        auto levelStart = first;
        for (std::int64_t n = width * height; n > 0; n = n > 1 ? width * height : 0)
        {
            const auto nextStart = levelStart + n;
            const auto nextWidth = (width + 1) / 2;
            for (std::int64_t row = 0; row < n / width; ++row)
                for (std::int64_t column = 0; column < width; ++column)
                    nodes_.push_back(
                        {n > 1 ? static_cast<std::int32_t>(nextStart + row / 2 * nextWidth + column / 2) : -1,
                         kTreeStart, 0});
            levelStart = nextStart;
            width = nextWidth;
            height = (height + 1) / 2;
        }
        return first;
    }

    void Reset(std::int64_t first, std::int64_t numNodes)
    {
        for (auto node = first; node < first + numNodes; ++node)
            nodes_[static_cast<std::size_t>(node)] = {nodes_[static_cast<std::size_t>(node)].parent, kTreeStart, 0};
    }

    bool Decode(CBitReader& bits, std::int64_t leaf, int threshold)
    {
        std::array<STreeNode*, kMaxTreeLevels> path{};
        int depth = 0;
        for (auto node = leaf; node >= 0; node = nodes_[static_cast<std::size_t>(node)].parent)
            path[static_cast<std::size_t>(depth++)] = &nodes_[static_cast<std::size_t>(node)];
        numVisits_ += depth;
        // From the root down to the leaf, each node's least value is at least its parent's.
        std::int32_t low = 0;
        for (int level = depth - 1; level >= 0; --level)
        {
            auto& node = *path[static_cast<std::size_t>(level)];
            low = std::max(low, node.low);
            while (low < threshold && low < node.value)
            {
                if (bits.Read(1) != 0)
                    node.value = low;
                else
                    ++low;
            }
            node.low = low;
        }
        return path[0]->value < threshold;
    }

    std::int64_t GetNumVisits() const { return numVisits_; }
    std::size_t GetNumNodeBytes() const { return nodes_.capacity() * sizeof(STreeNode); }

private:
    std::vector<STreeNode> nodes_;
    std::int64_t numVisits_ = 0;
};

struct SBlock
{
    std::int64_t numPasses = 0;
    std::int64_t numPieces = 0;
    std::int32_t numSamples = 0;
    std::uint32_t numBitPlanes = 0; ///< OpenJPEG's unsigned count, which a hostile header may wrap
    std::int32_t numLengthBits = 0;
    std::int32_t numSegments = 0;        ///< that data has reached
    std::int32_t numSegmentRecords = 10; ///< OpenJPEG's, ten at a time
    std::int32_t lastMaxPasses = 0;      ///< of its last segment
    std::int32_t lastNumPasses = 0;
    std::int32_t numNewPasses = 0; ///< that the packet being read gives it
};

/// The passes that a segment may hold, after one that could hold `previous`, or first for 0.
int GetMaxPasses(int blockStyle, int previous)
{
    if ((blockStyle & kJpeg2000TerminateEachPassStyle) != 0)
        return kPassesInATerminatedSegment;
    if ((blockStyle & kJpeg2000BypassStyle) != 0)
        return previous == 0 ? kPassesBeforeBypass : previous == 1 || previous == kPassesBeforeBypass ? 2 : 1;
    return kPassesInASegment;
}

/// Of a packet's passes, those that the code-block's last segment takes: as many as it has room for. Of high
/// throughput, the first segment takes one, and any other all, however many its style allows.
int GetPassesTaken(const SBlock& block, int numPasses, int blockStyle)
{
    if ((blockStyle & kJpeg2000HighThroughputStyle) == 0)
        return std::min(block.lastMaxPasses - block.lastNumPasses, numPasses);
    return block.numSegments == 1 ? 1 : numPasses;
}

/// The code-blocks of a precinct in one band, and its two tag trees, in the tile's lists.
struct SBandPrecinct
{
    std::int64_t firstBlock;
    std::int64_t numBlocks;
    std::int64_t inclusion; ///< the first leaf of each tree
    std::int64_t zeroBitPlanes;
    std::int64_t numTreeNodes; ///< of each tree
};

struct SBand
{
    SJpeg2000Area area;
    int numBitPlanes; ///< OpenJPEG's: the exponent and the guard bits, less one
};

/// One resolution of a tile-component, laid out as OpenJPEG lays it out.
struct SResolution
{
    std::int64_t across = 0; ///< of precincts
    std::int64_t down = 0;
    std::int64_t cellLeft = 0; ///< of the precinct grid in its bands
    std::int64_t cellTop = 0;
    int cellWidth = 0; ///< exponents
    int cellHeight = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    std::vector<SBand> bands;
    std::vector<std::int64_t> firstBands; ///< of each precinct in the tile's list, once a packet names it; else -1
};

/// Follows one tile's packets, in the order of OpenJPEG's packet iterator, reading each header as OpenJPEG does.
class CPacketReader
{
public:
    CPacketReader(std::FILE* file, const SJpeg2000Layout& layout, std::int64_t tile, double maxWork)
        : layout_(layout), tile_(tile), tileCoding_(layout.GetTileCoding(tile)), data_(file, tileCoding_.data),
          maxWork_(maxWork)
    {}

    SJpeg2000Claims Read()
    {
        if (!LayOut())
            return {};
        const auto unknown = [&] {
            SJpeg2000Claims claims;
            claims.work = work_;
            claims.numReadingBytes = GetNumBytes();
            return claims;
        };
        for (const auto& progression : layout_.GetProgressions(tile_))
            if (!Follow(progression))
                return unknown();
        // An encoder's packets fill the tile's parts. Where they do not, this may have read them wrongly.
        if (position_ != data_.GetSize())
            return unknown();
        return Sum();
    }

private:
    /// The ranges of a progression, as OpenJPEG takes them.
    struct SRanges
    {
        int numLayers;
        int firstResolution;
        int endResolution;
        int firstComponent;
        int endComponent;
    };

    bool LayOut();
    void LayOutResolution(SResolution& resolution, const SJpeg2000Area& tileComponent, const SJpeg2000Coding& coding,
                          int r);
    bool Follow(const SJpeg2000Progression& progression);
    bool FollowLayers(const SRanges& ranges, bool isLayerOutermost);
    bool ReadPrecincts(const SRanges& ranges, int resolution, int layer);
    bool FollowPositions(const SRanges& ranges, int order);
    bool ReadComponentsAt(const SRanges& ranges, int resolution, std::int64_t x, std::int64_t y);
    bool ReadResolutionsAt(const SRanges& ranges, int component, std::int64_t x, std::int64_t y);
    template <typename AtPosition>
    bool WalkPositions(int firstComponent, int endComponent, const AtPosition& atPosition);
    bool ReadPacketsAt(int component, int resolution, std::int64_t x, std::int64_t y, int numLayers);
    bool ReadPacket(int component, int resolution, std::int64_t precinct, int layer);
    void StartPrecinct(std::int64_t firstBand, std::int64_t numBands);
    bool ReadHeader(const SResolution& grid, std::int64_t firstBand, int layer, int blockStyle);
    bool ReadBlockHeader(CBitReader& bits, SBlock& block, const SBandPrecinct& precinct, std::int64_t index,
                         int bandBitPlanes, int layer);
    bool ReadLengths(CBitReader& bits, SBlock& block, bool isNew, int numPasses, int blockStyle);
    std::int64_t LayOutPrecinct(SResolution& grid, std::int64_t precinct);
    SJpeg2000Claims Sum() const;
    void AddBlock(SJpeg2000Claims& claims, const SBlock& block, std::uint32_t roiShift, bool isHighThroughput) const;

    double GetNumBytes() const
    {
        return static_cast<double>(blocks_.capacity() * sizeof(SBlock) +
                                   bandPrecincts_.capacity() * sizeof(SBandPrecinct) + trees_.GetNumNodeBytes()) +
               static_cast<double>(isIncluded_.capacity()) / CHAR_BIT;
    }

    /// False once the reading has taken all the time it may.
    bool Spend(double work)
    {
        work_ += work;
        return work_ <= maxWork_;
    }

    SResolution& GetResolution(int component, int resolution)
    {
        return resolutions_[static_cast<std::size_t>(component)][static_cast<std::size_t>(resolution)];
    }

    int GetNumResolutions(int component) const
    {
        return static_cast<int>(resolutions_[static_cast<std::size_t>(component)].size());
    }

    const SJpeg2000Layout& layout_;
    std::int64_t tile_;
    const SJpeg2000TileCoding& tileCoding_;
    CTileData data_;
    std::int64_t position_ = 0;                         ///< in the tile's data
    std::vector<std::vector<SResolution>> resolutions_; ///< of each component
    std::vector<SBandPrecinct> bandPrecincts_;
    std::vector<SBlock> blocks_;
    CTagTrees trees_;
    std::vector<bool> isIncluded_; ///< of every layer, resolution, component and precinct: OpenJPEG's include
    std::int64_t mostPrecincts_ = 0;
    int mostResolutions_ = 0;
    std::int64_t numDataBytes_ = 0; ///< of the packet being read
    std::int64_t numDataPackets_ = 0;
    std::int64_t numBlockLayers_ = 0;
    std::int64_t numHeaderBits_ = 0;
    std::int64_t numBitsSpent_ = 0; ///< on the packet being read, and of tree visits on the tile
    std::int64_t numVisitsSpent_ = 0;
    double maxWork_;
    double work_ = 0;
};

/// The resolutions, bands and precinct grids of every component of the tile, with OpenJPEG's limits.
bool CPacketReader::LayOut()
{
    const auto numComponents = static_cast<int>(layout_.components.size());
    if (tileCoding_.hasPackedHeaders)
        return false;
    const auto tile = layout_.GetTile(tile_);
    resolutions_.resize(static_cast<std::size_t>(numComponents));
    for (int component = 0; component < numComponents; ++component)
    {
        const auto& coding = layout_.GetCoding(tile_, component);
        const auto tileComponent = GetTileComponent(tile, layout_.components[static_cast<std::size_t>(component)]);
        auto& resolutions = resolutions_[static_cast<std::size_t>(component)];
        resolutions.resize(static_cast<std::size_t>(coding.numResolutions));
        mostResolutions_ = std::max(mostResolutions_, coding.numResolutions);
        for (int r = 0; r < coding.numResolutions; ++r)
        {
            const auto area = GetBand(tileComponent, coding.numResolutions - 1 - r, 0);
            if ((CeilDivPow2(area.x1, coding.precinctWidths[r]) << coding.precinctWidths[r]) > INT_MAX ||
                (CeilDivPow2(area.y1, coding.precinctHeights[r]) << coding.precinctHeights[r]) > INT_MAX)
                return false;
            LayOutResolution(resolutions[static_cast<std::size_t>(r)], tileComponent, coding, r);
        }
    }
    isIncluded_.assign(
        static_cast<std::size_t>(tileCoding_.numLayers + 1) * mostResolutions_ * numComponents * mostPrecincts_, false);
    return true;
}

void CPacketReader::LayOutResolution(SResolution& resolution, const SJpeg2000Area& tileComponent,
                                     const SJpeg2000Coding& coding, int r)
{
    const int level = coding.numResolutions - 1 - r;
    const auto grid = GetPrecinctGrid(tileComponent, coding, r);
    resolution.across = grid.across;
    resolution.down = grid.down;
    mostPrecincts_ = std::max(mostPrecincts_, grid.across * grid.down);
    // Above the lowest resolution, each band's precincts are those of the resolution halved.
    const bool isLowest = r == 0;
    resolution.cellLeft = isLowest ? grid.left : CeilDivPow2(grid.left, 1);
    resolution.cellTop = isLowest ? grid.top : CeilDivPow2(grid.top, 1);
    resolution.cellWidth = coding.precinctWidths[r] - (isLowest ? 0 : 1);
    resolution.cellHeight = coding.precinctHeights[r] - (isLowest ? 0 : 1);
    resolution.blockWidth = std::min(coding.blockWidth, resolution.cellWidth);
    resolution.blockHeight = std::min(coding.blockHeight, resolution.cellHeight);
    for (int band = isLowest ? 0 : 1; band <= (isLowest ? 0 : 3); ++band)
    {
        const int index = isLowest ? 0 : 3 * (r - 1) + band;
        resolution.bands.push_back(
            {GetBand(tileComponent, level, band), coding.exponents[index] + coding.guardBits - 1});
    }
    resolution.firstBands.assign(static_cast<std::size_t>(grid.across * grid.down), -1);
}

/// The packets of one progression, each once: another progression may have given it.
bool CPacketReader::Follow(const SJpeg2000Progression& progression)
{
    if (progression.firstComponent >= static_cast<int>(layout_.components.size()))
        return true; // OpenJPEG ends such a progression at once
    const SRanges ranges{std::min(progression.endLayer, tileCoding_.numLayers), progression.firstResolution,
                         progression.endResolution, progression.firstComponent, progression.endComponent};
    switch (progression.order)
    {
    case kLayerResolutionComponentPosition:
    case kResolutionLayerComponentPosition:
        return FollowLayers(ranges, progression.order == kLayerResolutionComponentPosition);
    case kResolutionPositionComponentLayer:
    case kPositionComponentResolutionLayer:
    case kComponentPositionResolutionLayer:
        return FollowPositions(ranges, progression.order);
    default:
        // OpenJPEG fails on a tile whose own order it does not know, and gives no packet for such a change.
        return tileCoding_.numProgressionChanges > 0;
    }
}

/// The orders that take every precinct of a resolution of a component in turn, layer by layer.
bool CPacketReader::FollowLayers(const SRanges& ranges, bool isLayerOutermost)
{
    const int numResolutions = ranges.endResolution - ranges.firstResolution;
    const int numOuter = isLayerOutermost ? ranges.numLayers : numResolutions;
    const int numInner = isLayerOutermost ? numResolutions : ranges.numLayers;
    for (int outer = 0; outer < numOuter; ++outer)
        for (int inner = 0; inner < numInner; ++inner)
        {
            const int layer = isLayerOutermost ? outer : inner;
            const int resolution = ranges.firstResolution + (isLayerOutermost ? inner : outer);
            if (!ReadPrecincts(ranges, resolution, layer))
                return false;
        }
    return true;
}

/// A layer of every precinct of a resolution, component by component.
bool CPacketReader::ReadPrecincts(const SRanges& ranges, int resolution, int layer)
{
    for (int c = ranges.firstComponent; c < ranges.endComponent; ++c)
    {
        if (!Spend(kStepNs))
            return false;
        if (resolution >= GetNumResolutions(c))
            continue;
        const auto& grid = GetResolution(c, resolution);
        for (std::int64_t precinct = 0; precinct < grid.across * grid.down; ++precinct)
            if (!ReadPacket(c, resolution, precinct, layer))
                return false;
    }
    return true;
}

/// The orders that walk the positions of the precinct grid on the reference grid, as OpenJPEG walks them.
bool CPacketReader::FollowPositions(const SRanges& ranges, int order)
{
    const auto numComponents = static_cast<int>(layout_.components.size());
    if (order == kResolutionPositionComponentLayer)
    {
        for (int r = ranges.firstResolution; r < ranges.endResolution; ++r)
            if (!WalkPositions(0, numComponents,
                               [&](std::int64_t x, std::int64_t y) { return ReadComponentsAt(ranges, r, x, y); }))
                return false;
        return true;
    }
    if (order == kPositionComponentResolutionLayer)
        return WalkPositions(0, numComponents, [&](std::int64_t x, std::int64_t y) {
            for (int c = ranges.firstComponent; c < ranges.endComponent; ++c)
                if (!Spend(kStepNs) || !ReadResolutionsAt(ranges, c, x, y))
                    return false;
            return true;
        });
    for (int c = ranges.firstComponent; c < ranges.endComponent; ++c)
        if (!WalkPositions(c, c + 1,
                           [&](std::int64_t x, std::int64_t y) { return ReadResolutionsAt(ranges, c, x, y); }))
            return false;
    return true;
}

/// The packets of a resolution of each component in the ranges whose precinct starts at a position.
bool CPacketReader::ReadComponentsAt(const SRanges& ranges, int resolution, std::int64_t x, std::int64_t y)
{
    for (int c = ranges.firstComponent; c < ranges.endComponent; ++c)
        if (!ReadPacketsAt(c, resolution, x, y, ranges.numLayers))
            return false;
    return true;
}

/// The packets of each resolution of a component in the ranges whose precinct starts at a position.
bool CPacketReader::ReadResolutionsAt(const SRanges& ranges, int component, std::int64_t x, std::int64_t y)
{
    for (int r = ranges.firstResolution; r < std::min(ranges.endResolution, GetNumResolutions(component)); ++r)
        if (!ReadPacketsAt(component, r, x, y, ranges.numLayers))
            return false;
    return true;
}

/// Every position of the tile that a multiple of OpenJPEG's step gives: the smallest precinct of the components,
/// each scaled up to the full resolution, where it fits 32 bits.
template <typename AtPosition>
bool CPacketReader::WalkPositions(int firstComponent, int endComponent, const AtPosition& atPosition)
{
    std::int64_t stepX = 0;
    std::int64_t stepY = 0;
    const auto scale = [](std::int64_t& step, std::int64_t sampling, int shift) {
        if (shift < 32 && sampling <= UINT_MAX >> shift)
            step = step == 0 ? sampling << shift : std::min(step, sampling << shift);
    };
    for (int c = firstComponent; c < endComponent; ++c)
    {
        const auto& coding = layout_.GetCoding(tile_, c);
        const auto& component = layout_.components[static_cast<std::size_t>(c)];
        for (int r = 0; r < coding.numResolutions; ++r)
        {
            scale(stepX, component.stepX, coding.precinctWidths[r] + coding.numResolutions - 1 - r);
            scale(stepY, component.stepY, coding.precinctHeights[r] + coding.numResolutions - 1 - r);
        }
    }
    if (stepX == 0 || stepY == 0)
        return true;
    // OpenJPEG steps from a position to the next multiple of the step: from the tile's corner, and then by the step,
    // which spares a division at every position.
    const auto tile = layout_.GetTile(tile_);
    const auto firstStepX = stepX - tile.x0 % stepX;
    for (auto y = tile.y0; y < tile.y1; y += stepY - y % stepY)
        for (auto x = tile.x0; x < tile.x1; x += x == tile.x0 ? firstStepX : stepX)
            if (!Spend(kStepNs) || !atPosition(x, y))
                return false;
    return true;
}

/// The packets of a component's resolution whose precinct starts at a position, as OpenJPEG decides it.
bool CPacketReader::ReadPacketsAt(int component, int resolution, std::int64_t x, std::int64_t y, int numLayers)
{
    if (!Spend(kStepNs))
        return false;
    if (resolution >= GetNumResolutions(component))
        return true;
    const auto& coding = layout_.GetCoding(tile_, component);
    const auto tile = layout_.GetTile(tile_);
    const int level = coding.numResolutions - 1 - resolution;
    const std::int64_t dx = layout_.components[static_cast<std::size_t>(component)].stepX;
    const std::int64_t dy = layout_.components[static_cast<std::size_t>(component)].stepY;
    const int pdx = coding.precinctWidths[resolution];
    const int pdy = coding.precinctHeights[resolution];
    if ((dx << level) > INT_MAX || (dy << level) > INT_MAX || pdx + level >= 31 || pdy + level >= 31 ||
        (dx << (pdx + level)) > UINT_MAX || (dy << (pdy + level)) > UINT_MAX)
        return true;
    const auto left = CeilDiv(tile.x0, dx << level);
    const auto top = CeilDiv(tile.y0, dy << level);
    const auto startsCell = [level](std::int64_t at, std::int64_t start, std::int64_t first, std::int64_t sampling,
                                    int exponent) {
        return at % (sampling << (exponent + level)) == 0 ||
               (at == start && ((first << level) % (std::int64_t{1} << (exponent + level))) != 0);
    };
    const auto& grid = GetResolution(component, resolution);
    if (!startsCell(y, tile.y0, top, dy, pdy) || !startsCell(x, tile.x0, left, dx, pdx) || grid.across == 0 ||
        grid.down == 0 || left == CeilDiv(tile.x1, dx << level) || top == CeilDiv(tile.y1, dy << level))
        return true;
    const auto column = FloorDivPow2(CeilDiv(x, dx << level), pdx) - FloorDivPow2(left, pdx);
    const auto row = FloorDivPow2(CeilDiv(y, dy << level), pdy) - FloorDivPow2(top, pdy);
    if (column >= grid.across || row >= grid.down)
        return false; // OpenJPEG would read a precinct past the band's
    for (int layer = 0; layer < numLayers; ++layer)
        if (!ReadPacket(component, resolution, column + row * grid.across, layer))
            return false;
    return true;
}

/// The code-blocks of a precinct in each band, and their trees, when a packet first names it: its part of each band,
/// and the blocks over that part, which start at multiples of their size. -1 if that would take too long.
std::int64_t CPacketReader::LayOutPrecinct(SResolution& grid, std::int64_t precinct)
{
    auto& first = grid.firstBands[static_cast<std::size_t>(precinct)];
    if (first >= 0)
        return first;
    const auto cellX = grid.cellLeft + (precinct % grid.across << grid.cellWidth);
    const auto cellY = grid.cellTop + (precinct / grid.across << grid.cellHeight);
    const auto firstNew = static_cast<std::int64_t>(bandPrecincts_.size());
    for (const auto& band : grid.bands)
    {
        const SJpeg2000Area area{std::max(cellX, band.area.x0), std::max(cellY, band.area.y0),
                                 std::min(cellX + (std::int64_t{1} << grid.cellWidth), band.area.x1),
                                 std::min(cellY + (std::int64_t{1} << grid.cellHeight), band.area.y1)};
        const auto left = FloorDivPow2(area.x0, grid.blockWidth) << grid.blockWidth;
        const auto top = FloorDivPow2(area.y0, grid.blockHeight) << grid.blockHeight;
        const auto across =
            std::max<std::int64_t>(CeilDivPow2(area.x1, grid.blockWidth) - (left >> grid.blockWidth), 0);
        const auto down = std::max<std::int64_t>(CeilDivPow2(area.y1, grid.blockHeight) - (top >> grid.blockHeight), 0);
        if (!Spend(kPrecinctNs + kBlockNs * static_cast<double>(across * down)))
            return -1;
        const auto firstBlock = static_cast<std::int64_t>(blocks_.size());
        for (std::int64_t row = 0; row < down; ++row)
        {
            const auto y = top + (row << grid.blockHeight);
            const auto height = std::min(y + (std::int64_t{1} << grid.blockHeight), area.y1) - std::max(y, area.y0);
            for (std::int64_t column = 0; column < across; ++column)
            {
                const auto x = left + (column << grid.blockWidth);
                const auto width = std::min(x + (std::int64_t{1} << grid.blockWidth), area.x1) - std::max(x, area.x0);
                SBlock block;
                block.numSamples = static_cast<std::int32_t>(width * height);
                blocks_.push_back(block);
            }
        }
        const auto inclusion = trees_.Add(across, down);
        const auto zeroBitPlanes = trees_.Add(across, down);
        bandPrecincts_.push_back({firstBlock, across * down, inclusion, zeroBitPlanes, zeroBitPlanes - inclusion});
    }
    first = firstNew;
    return first;
}

/// A packet, each once, as OpenJPEG reads it: its header, then its data, which must lie within the tile. False where
/// OpenJPEG would fail.
bool CPacketReader::ReadPacket(int component, int resolution, std::int64_t precinct, int layer)
{
    if (!Spend(kStepNs))
        return false;
    const auto numComponents = static_cast<std::int64_t>(layout_.components.size());
    const auto index =
        ((layer * static_cast<std::int64_t>(mostResolutions_) + resolution) * numComponents + component) *
            mostPrecincts_ +
        precinct;
    if (isIncluded_[static_cast<std::size_t>(index)])
        return true;
    isIncluded_[static_cast<std::size_t>(index)] = true;

    auto& grid = GetResolution(component, resolution);
    const auto firstBand = LayOutPrecinct(grid, precinct);
    if (firstBand < 0 || !Spend(kPacketNs))
        return false;
    if (layer == 0)
        StartPrecinct(firstBand, static_cast<std::int64_t>(grid.bands.size()));
    if ((tileCoding_.style & kStartOfPacketStyle) != 0 && data_.GetSize() - position_ >= kStartOfPacketBytes &&
        data_[position_] == kStartOfPacket >> 8 && data_[position_ + 1] == (kStartOfPacket & 0xFF))
        position_ += kStartOfPacketBytes;
    if (!ReadHeader(grid, firstBand, layer, layout_.GetCoding(tile_, component).blockStyle))
        return false;
    if ((tileCoding_.style & kEndOfPacketHeaderStyle) != 0)
    {
        if (data_.GetSize() - position_ < 2 || data_[position_] != kEndOfPacketHeader >> 8 ||
            data_[position_ + 1] != (kEndOfPacketHeader & 0xFF))
            return false;
        position_ += 2;
    }
    if (numDataBytes_ > data_.GetSize() - position_)
        return false;
    position_ += numDataBytes_;
    return true;
}

/// A precinct's first layer starts its trees and code-blocks afresh.
void CPacketReader::StartPrecinct(std::int64_t firstBand, std::int64_t numBands)
{
    for (auto band = firstBand; band < firstBand + numBands; ++band)
    {
        const auto& codeBlocks = bandPrecincts_[static_cast<std::size_t>(band)];
        trees_.Reset(codeBlocks.inclusion, 2 * codeBlocks.numTreeNodes);
        for (auto block = codeBlocks.firstBlock; block < codeBlocks.firstBlock + codeBlocks.numBlocks; ++block)
            blocks_[static_cast<std::size_t>(block)].numSegments = 0;
    }
}

/// The bits of a packet header: whether the packet is empty, then each code-block's part in each band, and the
/// stuffing to the next byte, which must be there unless the packet is empty.
bool CPacketReader::ReadHeader(const SResolution& grid, std::int64_t firstBand, int layer, int blockStyle)
{
    CBitReader bits(data_, position_, data_.GetSize());
    const auto spendOnBits = [&] {
        const auto numBits = bits.GetNumBitsRead();
        const auto numVisits = trees_.GetNumVisits();
        numHeaderBits_ += numBits - numBitsSpent_;
        const bool isWithin = Spend(kBitNs * static_cast<double>(numBits - numBitsSpent_) +
                                    kTreeVisitNs * static_cast<double>(numVisits - numVisitsSpent_));
        numBitsSpent_ = numBits;
        numVisitsSpent_ = numVisits;
        return isWithin;
    };
    numBitsSpent_ = 0;
    numDataBytes_ = 0;
    const bool isEmpty = bits.Read(1) == 0;
    numDataPackets_ += isEmpty ? 0 : 1;
    for (std::size_t band = 0; band < grid.bands.size() && !isEmpty; ++band)
    {
        const auto& geometry = grid.bands[band];
        if (geometry.area.GetWidth() == 0 || geometry.area.GetHeight() == 0)
            continue;
        const auto& codeBlocks = bandPrecincts_[static_cast<std::size_t>(firstBand) + band];
        for (std::int64_t i = 0; i < codeBlocks.numBlocks; ++i)
        {
            auto& block = blocks_[static_cast<std::size_t>(codeBlocks.firstBlock + i)];
            if (!ReadBlockHeader(bits, block, codeBlocks, i, geometry.numBitPlanes, layer) ||
                (block.numNewPasses > 0 &&
                 !ReadLengths(bits, block, block.numSegments == 0, block.numNewPasses, blockStyle)) ||
                !spendOnBits())
                return false;
        }
    }
    const bool isAligned = bits.Align() && spendOnBits();
    position_ += bits.GetNumBytes();
    return isEmpty || isAligned;
}

/// A code-block's part of a packet header up to its lengths: whether the packet includes it, at first its
/// bit-planes, its passes, and how many more bits its lengths take.
bool CPacketReader::ReadBlockHeader(CBitReader& bits, SBlock& block, const SBandPrecinct& precinct, std::int64_t index,
                                    int bandBitPlanes, int layer)
{
    block.numNewPasses = 0;
    const bool isNew = block.numSegments == 0;
    if (!(isNew ? trees_.Decode(bits, precinct.inclusion + index, layer + 1) : bits.Read(1) != 0))
        return true;
    ++numBlockLayers_;
    if (isNew)
    {
        int numZeroBitPlanes = 0;
        while (!trees_.Decode(bits, precinct.zeroBitPlanes + index, numZeroBitPlanes))
            ++numZeroBitPlanes;
        block.numBitPlanes =
            static_cast<std::uint32_t>(bandBitPlanes) + 1 - static_cast<std::uint32_t>(numZeroBitPlanes);
        block.numLengthBits = kFirstNumLengthBits;
    }
    // The number of passes, in a code of 1 to 16 bits, then the growth of the lengths' bits, in unary.
    block.numNewPasses = 1;
    if (bits.Read(1) != 0)
    {
        block.numNewPasses = 2;
        if (bits.Read(1) != 0)
        {
            block.numNewPasses = 3 + static_cast<int>(bits.Read(2));
            if (block.numNewPasses == 6)
                block.numNewPasses += static_cast<int>(bits.Read(5));
            if (block.numNewPasses == 37)
                block.numNewPasses += static_cast<int>(bits.Read(7));
        }
    }
    while (bits.Read(1) != 0)
        if (++block.numLengthBits > kMaxLengthBits)
            return false; // OpenJPEG fails when it reads the first length
    return true;
}

/// The length of each piece of a segment that the packet's passes make. The code-block takes the pieces at once:
/// OpenJPEG takes them after the header, in the same order, and fails only if the packet's data would pass the
/// tile's end.
bool CPacketReader::ReadLengths(CBitReader& bits, SBlock& block, bool isNew, int numPasses, int blockStyle)
{
    bool startsSegment = isNew || block.lastNumPasses == block.lastMaxPasses;
    for (;;)
    {
        if (startsSegment)
        {
            block.lastMaxPasses = GetMaxPasses(blockStyle, block.numSegments == 0 ? 0 : block.lastMaxPasses);
            block.lastNumPasses = 0;
            ++block.numSegments;
            block.numSegmentRecords = std::max(block.numSegmentRecords, (block.numSegments + 9) / 10 * 10);
        }
        const int taken = GetPassesTaken(block, numPasses, blockStyle);
        int numBits = block.numLengthBits;
        for (int n = taken; n > 1; n /= 2)
            ++numBits;
        if (numBits > kMaxLengthBits)
            return false;
        numDataBytes_ += bits.Read(numBits);
        block.lastNumPasses += taken;
        block.numPasses += taken;
        ++block.numPieces;
        numPasses -= taken;
        if (numPasses == 0)
            return true;
        startsSegment = true;
    }
}

SJpeg2000Claims CPacketReader::Sum() const
{
    SJpeg2000Claims claims;
    claims.isKnown = true;
    claims.work = work_;
    claims.numBlockLayers = static_cast<double>(numBlockLayers_);
    claims.numDataPackets = static_cast<double>(numDataPackets_);
    claims.numHeaderBits = static_cast<double>(numHeaderBits_);
    claims.numReadingBytes = GetNumBytes();
    for (std::size_t component = 0; component < resolutions_.size(); ++component)
    {
        const auto& coding = layout_.GetCoding(tile_, static_cast<int>(component));
        const auto roiShift = static_cast<std::uint32_t>(coding.roiShift);
        const bool isHighThroughput = (coding.blockStyle & kJpeg2000HighThroughputStyle) != 0;
        for (const auto& grid : resolutions_[component])
            for (const auto first : grid.firstBands)
                for (auto band = first; first >= 0 && band < first + static_cast<std::int64_t>(grid.bands.size());
                     ++band)
                {
                    const auto& codeBlocks = bandPrecincts_[static_cast<std::size_t>(band)];
                    for (auto i = codeBlocks.firstBlock; i < codeBlocks.firstBlock + codeBlocks.numBlocks; ++i)
                        AddBlock(claims, blocks_[static_cast<std::size_t>(i)], roiShift, isHighThroughput);
                }
    }
    return claims;
}

/// Decoding runs a code-block's passes down to its last bit-plane, and refuses a code-block of too many, or of high
/// throughput one of more than its three passes.
void CPacketReader::AddBlock(SJpeg2000Claims& claims, const SBlock& block, std::uint32_t roiShift,
                             bool isHighThroughput) const
{
    const auto numBitPlanes = static_cast<std::int32_t>(roiShift + block.numBitPlanes);
    std::int64_t mostPasses = numBitPlanes >= 1 && numBitPlanes <= kMaxBitPlanes ? 3 * numBitPlanes - 2 : 0;
    if (isHighThroughput)
        mostPasses = std::min<std::int64_t>(mostPasses, kMostHighThroughputPasses);
    const auto numPasses = static_cast<double>(std::min(block.numPasses, mostPasses));
    claims.numSamplePasses +=
        static_cast<double>(block.numSamples) * numPasses * (isHighThroughput ? kHighThroughputPassWeight : 1);
    claims.numBlockPasses += numPasses;
    if (block.numPieces == 0)
        return;
    std::int64_t capacity = 1;
    while (capacity < block.numPieces)
        capacity = 2 * capacity + 1;
    claims.numPieceRecords += static_cast<double>(capacity);
    claims.numPieceLists += 1;
    claims.numExtraSegmentRecords += block.numSegmentRecords - 10;
}

} // namespace

SJpeg2000Claims ReadJpeg2000Packets(std::FILE* file, const SJpeg2000Layout& layout, std::int64_t tile, double maxWork)
{
    return CPacketReader(file, layout, tile, maxWork).Read();
}

} // namespace Velnor::FileIO
