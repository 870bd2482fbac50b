#include "FileIO/Codecs/Jpeg2000Cost.h"

#include "FileIO/Codecs/Jpeg2000Geometry.h"
#include "FileIO/ImageLimits.h"

#include <cmath>

namespace Velnor::FileIO
{
namespace
{

using namespace Jpeg2000Geometry;

// What OpenJPEG 2.5 allocates, in bytes on a 64-bit machine, each block with the allocator's 16 bytes: more than on
// a 32-bit one. A tile's records stay from the header to the end; those of its precincts and code-blocks serve one
// tile at a time.
constexpr double kAllocationBytes = 16;
constexpr double kTileRecordBytes = 5696 + 2 * kAllocationBytes;
constexpr double kTileComponentRecordBytes = 1080;
/// The tile's entry in OpenJPEG's index of the code stream, with room for its first 100 markers.
constexpr double kTileIndexBytes = 64 + 100 * 24 + 2 * kAllocationBytes;
/// What OpenJPEG keeps of a tile besides, once it has decoded it: readings of 1,600 and 6,400 tiles of one sample took
/// 11,037 bytes a tile in all, 600 more than the records above and ours.
constexpr double kDecodedTileBytes = 700;
constexpr double kPrecinctBytes = 56 + 2 * (32 + kAllocationBytes) + 3 * kAllocationBytes;
constexpr double kSegmentBytes = 24;
constexpr int kSegmentsAtOnce = 10;
constexpr double kBlockBytes = 80 + kSegmentsAtOnce * kSegmentBytes + kAllocationBytes;
constexpr double kChunkBytes = 16; ///< for each piece of a segment that a layer brings, in a list that doubles
/// A code-block's coded pieces and segments take no more than this for each byte of packet headers that announce
/// them: each needs a few bits there.
constexpr double kContributionBytesPerFileByte = 300;
constexpr double kTreeNodeBytes = 24;
constexpr double kSampleBytes = 4;          ///< in OpenJPEG's image and in its tile
constexpr double kIncludeFlagBytes = 2;     ///< for each layer, resolution, component and precinct of the largest
constexpr double kDecodedSampleBytes = 1;   ///< our copy, and the host's
constexpr double kMarkerRecordBytes = 24;   ///< in OpenJPEG's index of the code stream, for each marker segment
constexpr double kTilePartRecordBytes = 24; ///< there, for each tile-part
/// Where the header reader notes each tile-part's data, in a list that doubles.
constexpr double kTilePartSpanBytes = 2 * sizeof(SJpeg2000Span);

// Time in nanoseconds on one core of the x86-64 machine where the honest files were measured; only the ratios
// matter. Fitted so as to count no less than the reading of honest noise of 8192 by 8192 took, in code-blocks of 8
// to 64, precincts of 32 to 128, tiles of 64 and 128, with ten layers and with every code-block style: a pass over a
// sample of noise, which is as slow as a pass gets, and over a code-block besides; the rest of the wavelet, more
// for the 9-7, and the copies; a code-block's part of each packet that brings it, and a packet that brings data.
constexpr double kPassNs = 6.8;
constexpr double kBlockPassNs = 110.0;
constexpr double kSampleNs = 6.0;
constexpr double kIrreversibleSampleNs = 8.0;
constexpr double kBlockNs = 450.0; ///< of setting up a code-block
constexpr double kBlockLayerNs = 450.0;
constexpr double kPacketNs = 100.0; ///< of finding a packet and reading its header
constexpr double kDataPacketNs = 4000.0;
constexpr double kHeaderBitNs = 5.0; ///< of OpenJPEG's reading of a bit of a packet header
constexpr double kTileNs = 20000.0;  ///< of setting up a tile
constexpr double kFileByteNs = 2.0;  ///< of reading the file
constexpr double kMarkerNs = 100.0;  ///< of reading a marker segment
/// Of each byte of the packet lengths of tile-parts, which OpenJPEG decodes one at a time: 7.6 ns measured, against
/// 0.4 ns for bytes of other segments that it passes over.
constexpr double kPacketLengthByteNs = 8.0;
constexpr double kProgressionStepNs = 10.0; ///< of a step of the packet iterator

// The costliest of the honest files that the count lets through in memory, read as a host reads them, the header and
// then the pixels into its buffer: noise of 8192 by 8192 coded by OpenJPEG without loss in precincts of 64 by 64 took
// at most 542 MB. A reading may take a quarter more than that, and 64 MiB however small its image: tiles, precincts
// and code-blocks of a few samples cost more for their size, and an image of a few million pixels takes such a file
// without harm. Its time is that of every reader.
constexpr double kHonestBytesPerSample = 542e6 / (1 << 26);
constexpr double kMemoryAllowance = 1.25;
constexpr double kFixedBytes = 1 << 26;

/// The most bit-planes that a code-block can have: OpenJPEG refuses more.
constexpr int kMaxBitPlanes = 30;

/// A packet may give a code-block this many coding passes, whatever its bit-planes: OpenJPEG takes them all.
constexpr double kMostPassesInAPacket = 164;
/// The passes of a segment that nothing ends earlier; in bypass, the first segment's, then two and one in turn.
constexpr double kPassesInASegment = 109;
constexpr double kPassesBeforeBypass = 10;

/// As OpenJPEG's tag tree: each level halves the one below, rounding up, down to a single node.
std::int64_t CountTreeNodes(std::int64_t width, std::int64_t height)
{
    std::int64_t numNodes = 0;
    for (std::int64_t n = width * height; n > 0; n = n > 1 ? width * height : 0)
    {
        numNodes += n;
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return numNodes;
}

/// How many precincts along one axis hold how many code-blocks.
struct SCellClass
{
    std::int64_t numCells;
    std::int64_t numBlocks;
};

/// The cells of the precinct grid along one axis of a band, clipped to the band. All but the two first and the two
/// last are whole cells inside the band, with the same number of code-blocks.
std::vector<SCellClass> ClassifyCells(std::int64_t numCells, std::int64_t origin, int cellExponent,
                                      std::int64_t bandStart, std::int64_t bandEnd, int blockExponent)
{
    const auto countBlocks = [&](std::int64_t cell) {
        const auto start = std::max(origin + (cell << cellExponent), bandStart);
        const auto end = std::min(origin + ((cell + 1) << cellExponent), bandEnd);
        const auto first = FloorDivPow2(start, blockExponent);
        return std::max<std::int64_t>(CeilDivPow2(end, blockExponent) - first, 0);
    };
    constexpr std::int64_t kEdge = 2;
    std::vector<SCellClass> classes;
    for (std::int64_t cell = 0; cell < numCells; ++cell)
    {
        if (cell == kEdge && numCells > 2 * kEdge)
        {
            classes.push_back({numCells - 2 * kEdge, countBlocks(cell)});
            cell = numCells - kEdge;
        }
        classes.push_back({1, countBlocks(cell)});
    }
    return classes;
}

bool IsHighThroughput(const SJpeg2000Coding& coding)
{
    return (coding.blockStyle & kJpeg2000HighThroughputStyle) != 0;
}

/// Three passes a bit-plane, but only a cleaning pass on the first; high throughput codes them all in three.
int GetMostPasses(const SJpeg2000Coding& coding, int band)
{
    const int numBitPlanes = std::min(coding.roiShift + coding.exponents[band] + coding.guardBits, kMaxBitPlanes);
    const int numPasses = numBitPlanes > 0 ? 3 * numBitPlanes - 2 : 0;
    return IsHighThroughput(coding) ? std::min(numPasses, kMostHighThroughputPasses) : numPasses;
}

/// The most that a code-block's lists of segments and of the pieces of them that layers bring can take: every layer
/// may give it as many passes as a packet can name, and every layer may bring a piece of each segment it reaches.
double GetContributionBytes(const SJpeg2000Coding& coding, int numLayers)
{
    const double numPasses = kMostPassesInAPacket * numLayers;
    double numSegments = std::ceil(numPasses / kPassesInASegment);
    // OpenJPEG gives a code-block of high throughput its first pass in a segment of its own, and the rest of a
    // packet's passes to one segment, whatever the style: no packet starts more than one after the first.
    if (IsHighThroughput(coding))
        numSegments = numLayers + 1.0;
    else if ((coding.blockStyle & kJpeg2000TerminateEachPassStyle) != 0)
        numSegments = numPasses;
    else if ((coding.blockStyle & kJpeg2000BypassStyle) != 0)
        numSegments = 2 + std::ceil(2 * std::max(numPasses - kPassesBeforeBypass, 0.0) / 3);
    const double numPieces = std::min(numPasses, numLayers + numSegments - 1);
    double capacity = 1;
    while (capacity < numPieces)
        capacity = 2 * capacity + 1;
    const double numSegmentRecords = std::ceil(numSegments / kSegmentsAtOnce) * kSegmentsAtOnce;
    return kChunkBytes * capacity + kAllocationBytes + kSegmentBytes * (numSegmentRecords - kSegmentsAtOnce);
}

/// A band's precincts: those in the same class of columns and rows hold the same code-blocks.
void CountBand(SJpeg2000TileCounts& counts, const std::vector<SCellClass>& columns, const std::vector<SCellClass>& rows)
{
    std::int64_t blocksAcross = 0;
    std::int64_t blocksDown = 0;
    for (const auto& column : columns)
        blocksAcross += column.numCells * column.numBlocks;
    for (const auto& row : rows)
        blocksDown += row.numCells * row.numBlocks;
    counts.numBlocks += blocksAcross * blocksDown;
    for (const auto& column : columns)
        for (const auto& row : rows)
            counts.numTreeNodes += 2 * column.numCells * row.numCells * CountTreeNodes(column.numBlocks, row.numBlocks);
}

void CountResolution(SJpeg2000TileCounts& counts, const SJpeg2000Area& tileComponent, const SJpeg2000Coding& coding,
                     int resolution, int numLayers)
{
    const int level = coding.numResolutions - 1 - resolution;
    const auto area = GetBand(tileComponent, level, 0);
    const int precinctWidth = coding.precinctWidths[resolution];
    const int precinctHeight = coding.precinctHeights[resolution];
    const auto [left, top, across, down] = GetPrecinctGrid(tileComponent, coding, resolution);
    counts.numPackets += across * down * numLayers;
    counts.numMostPrecincts = std::max(counts.numMostPrecincts, across * down);

    // Above the lowest resolution, the precincts of each band are those of the resolution halved.
    const bool isLowest = resolution == 0;
    const auto originX = isLowest ? left : CeilDivPow2(left, 1);
    const auto originY = isLowest ? top : CeilDivPow2(top, 1);
    const int cellWidth = isLowest ? precinctWidth : precinctWidth - 1;
    const int cellHeight = isLowest ? precinctHeight : precinctHeight - 1;
    const int blockWidth = std::min(coding.blockWidth, cellWidth);
    const int blockHeight = std::min(coding.blockHeight, cellHeight);
    for (int band = isLowest ? 0 : 1; band <= (isLowest ? 0 : 3); ++band)
    {
        const auto extent = isLowest ? area : GetBand(tileComponent, level, band);
        const auto numBlocksBefore = counts.numBlocks;
        counts.numPrecincts += across * down;
        CountBand(counts, ClassifyCells(across, originX, cellWidth, extent.x0, extent.x1, blockWidth),
                  ClassifyCells(down, originY, cellHeight, extent.y0, extent.y1, blockHeight));

        const int numPasses = GetMostPasses(coding, isLowest ? 0 : 3 * (resolution - 1) + band);
        counts.numSamplePasses += static_cast<double>(extent.GetWidth() * extent.GetHeight()) * numPasses *
                                  (IsHighThroughput(coding) ? kHighThroughputPassWeight : 1);
        counts.numBlockPasses += static_cast<double>(counts.numBlocks - numBlocksBefore) * numPasses;
        counts.numContributionBytes +=
            static_cast<double>(counts.numBlocks - numBlocksBefore) * GetContributionBytes(coding, numLayers);
    }
}

/// The positions that OpenJPEG visits along one axis of a tile, stepping to each multiple of `step`.
std::int64_t CountPositions(std::int64_t start, std::int64_t end, std::int64_t step)
{
    return CeilDiv(end, step) - FloorDiv(start, step);
}

/// OpenJPEG's step between positions on the reference grid: the smallest precinct of the components given, each
/// precinct scaled up to the full resolution. 0 if none can be scaled within 32 bits.
std::pair<std::int64_t, std::int64_t> GetPositionStep(const SJpeg2000Layout& layout, std::int64_t tile,
                                                      int firstComponent, int endComponent)
{
    constexpr int kMaxShift = 31;
    std::int64_t stepX = 0;
    std::int64_t stepY = 0;
    const auto scale = [](std::int64_t& step, std::int64_t sampling, int shift) {
        if (shift <= kMaxShift && sampling <= ((std::int64_t{1} << 32) - 1) >> shift)
            step = step == 0 ? sampling << shift : std::min(step, sampling << shift);
    };
    for (int component = firstComponent; component < endComponent; ++component)
    {
        const auto& coding = layout.GetCoding(tile, component);
        for (int resolution = 0; resolution < coding.numResolutions; ++resolution)
        {
            const int level = coding.numResolutions - 1 - resolution;
            scale(stepX, layout.components[component].stepX, coding.precinctWidths[resolution] + level);
            scale(stepY, layout.components[component].stepY, coding.precinctHeights[resolution] + level);
        }
    }
    return {stepX, stepY};
}

std::int64_t CountPositions(const SJpeg2000Layout& layout, std::int64_t tile, int firstComponent, int endComponent)
{
    const auto [stepX, stepY] = GetPositionStep(layout, tile, firstComponent, endComponent);
    if (stepX == 0 || stepY == 0)
        return 0;
    const auto area = layout.GetTile(tile);
    return CountPositions(area.x0, area.x1, stepX) * CountPositions(area.y0, area.y1, stepY);
}

/// What a progression's ranges of components and resolutions hold: the precincts, each component's resolutions
/// within the range, and the positions of each component's own precinct grid, for each of those and one.
struct SProgressionRanges
{
    double numPrecincts = 0;
    double numComponentResolutions = 0;
    double numComponentPositions = 0;
};

SProgressionRanges MeasureProgression(const SJpeg2000Layout& layout, std::int64_t tile,
                                      const SJpeg2000Progression& progression)
{
    SProgressionRanges ranges;
    const auto area = layout.GetTile(tile);
    for (int component = progression.firstComponent; component < progression.endComponent; ++component)
    {
        const auto& coding = layout.GetCoding(tile, component);
        const auto tileComponent = GetTileComponent(area, layout.components[component]);
        const int endResolution = std::min(progression.endResolution, coding.numResolutions);
        for (int resolution = progression.firstResolution; resolution < endResolution; ++resolution)
        {
            const auto grid = GetPrecinctGrid(tileComponent, coding, resolution);
            ranges.numPrecincts += static_cast<double>(grid.across * grid.down);
        }
        const double numOwnResolutions = std::max(endResolution - progression.firstResolution, 0);
        ranges.numComponentResolutions += numOwnResolutions;
        ranges.numComponentPositions +=
            static_cast<double>(CountPositions(layout, tile, component, component + 1)) * (1 + numOwnResolutions);
    }
    return ranges;
}

/// The steps of OpenJPEG's packet iterator through one progression of a tile. It passes every precinct of the
/// resolutions and components in its ranges once for each layer, or every position of the precinct grid of the tile
/// for each resolution and component, also where no precinct starts and where an earlier progression gave the packet.
double CountProgressionSteps(const SJpeg2000Layout& layout, std::int64_t tile, const SJpeg2000Progression& progression)
{
    const auto numComponents = static_cast<int>(layout.components.size());
    if (progression.firstComponent >= numComponents)
        return 0; // OpenJPEG ends such a progression at once
    const double numLayers = std::clamp(progression.endLayer, 0, layout.GetTileCoding(tile).numLayers);
    const double numResolutions = std::max(progression.endResolution - progression.firstResolution, 0);
    const double numInRange = std::max(progression.endComponent - progression.firstComponent, 0);
    const auto ranges = MeasureProgression(layout, tile, progression);
    const double numPackets = numLayers * ranges.numPrecincts;
    const auto numPositions = [&] { return static_cast<double>(CountPositions(layout, tile, 0, numComponents)); };
    switch (progression.order)
    {
    case kLayerResolutionComponentPosition:
    case kResolutionLayerComponentPosition:
        return numLayers * numResolutions * numInRange + numPackets;
    case kResolutionPositionComponentLayer:
        return numResolutions * numPositions() * numInRange + numPackets;
    case kPositionComponentResolutionLayer:
        return numPositions() * (numInRange + ranges.numComponentResolutions) + numPackets;
    case kComponentPositionResolutionLayer:
        return ranges.numComponentPositions + numPackets;
    default:
        return 0; // no packet
    }
}

double GetNumOutputSamples(const SJpeg2000Layout& layout)
{
    double numSamples = 0;
    for (const auto& component : layout.components)
    {
        const auto area = GetTileComponent(layout.image, component);
        numSamples += static_cast<double>(area.GetWidth() * area.GetHeight());
    }
    const auto first = GetTileComponent(layout.image, layout.components[0]);
    return numSamples + layout.numPaletteColumns * static_cast<double>(first.GetWidth() * first.GetHeight());
}

double GetNumDecodedSamples(const SJpeg2000Layout& layout)
{
    return static_cast<double>(layout.GetNumOutputComponents()) *
           static_cast<double>(layout.image.GetWidth() * layout.image.GetHeight());
}

/// OpenJPEG's records of every tile, and ours, which the header reader keeps while OpenJPEG decodes.
double GetTileRecordBytes(const SJpeg2000Layout& layout)
{
    constexpr double kLayoutTileBytes = sizeof(SJpeg2000TileCoding) + kAllocationBytes; ///< with its list of parts
    constexpr double kLayoutComponentBytes = sizeof(SJpeg2000Coding);
    return static_cast<double>(layout.GetNumTiles()) *
           (kTileRecordBytes + kTileIndexBytes + kDecodedTileBytes + kLayoutTileBytes +
            (kTileComponentRecordBytes + kLayoutComponentBytes) * static_cast<double>(layout.components.size()));
}

/// What OpenJPEG holds for one tile while it decodes it. The records of a tile's precincts and code-blocks serve the
/// next tile again, so only the largest tile counts.
double GetTileBytes(const SJpeg2000Layout& layout, std::int64_t tile, const SJpeg2000TileCounts& counts)
{
    const double numInclusionFlags = static_cast<double>(layout.GetTileCoding(tile).numLayers + 1) *
                                     counts.numMostResolutions * static_cast<double>(layout.components.size()) *
                                     static_cast<double>(counts.numMostPrecincts);
    // A single tile's samples are the image's.
    const double sampleBytes = layout.GetNumTiles() > 1 ? kSampleBytes * static_cast<double>(counts.numSamples) : 0;
    return sampleBytes + kPrecinctBytes * static_cast<double>(counts.numPrecincts) +
           kBlockBytes * static_cast<double>(counts.numBlocks) +
           kTreeNodeBytes * static_cast<double>(counts.numTreeNodes) + kIncludeFlagBytes * numInclusionFlags +
           std::min(counts.numContributionBytes, kContributionBytesPerFileByte * static_cast<double>(layout.fileSize));
}

double GetTileWork(const SJpeg2000TileCounts& counts)
{
    return kTileNs + kPassNs * counts.numSamplePasses + kBlockPassNs * counts.numBlockPasses +
           kSampleNs * static_cast<double>(counts.numSamples) +
           kIrreversibleSampleNs * static_cast<double>(counts.numIrreversibleSamples) +
           kBlockNs * static_cast<double>(counts.numBlocks) + kBlockLayerNs * counts.numBlockLayers +
           kPacketNs * static_cast<double>(counts.numPackets) + kDataPacketNs * counts.numDataPackets +
           kProgressionStepNs * counts.numProgressionSteps;
}

bool IsWithin(const SJpeg2000Cost& cost, const SJpeg2000Cost& budget)
{
    return cost.peakBytes <= budget.peakBytes && cost.work <= budget.work;
}

void CheckBudget(const SJpeg2000Cost& cost, const SJpeg2000Cost& budget)
{
    if (!IsWithin(cost, budget))
        VELNOR_THROW(CFileIoError, "JPEG 2000 header claims more than an honest file of its size costs");
}

} // namespace

SJpeg2000TileCounts CountJpeg2000Tile(const SJpeg2000Layout& layout, std::int64_t tile)
{
    SJpeg2000TileCounts counts;
    const auto area = layout.GetTile(tile);
    const int numLayers = layout.GetTileCoding(tile).numLayers;
    for (std::size_t component = 0; component < layout.components.size(); ++component)
    {
        const auto& coding = layout.GetCoding(tile, static_cast<int>(component));
        const auto tileComponent = GetTileComponent(area, layout.components[component]);
        counts.numSamples += tileComponent.GetWidth() * tileComponent.GetHeight();
        if (!coding.isReversible)
            counts.numIrreversibleSamples += tileComponent.GetWidth() * tileComponent.GetHeight();
        counts.numMostResolutions = std::max(counts.numMostResolutions, coding.numResolutions);
        for (int resolution = 0; resolution < coding.numResolutions; ++resolution)
            CountResolution(counts, tileComponent, coding, resolution, numLayers);
    }
    for (const auto& progression : layout.GetProgressions(tile))
        counts.numProgressionSteps += CountProgressionSteps(layout, tile, progression);
    counts.numBlockLayers = static_cast<double>(counts.numBlocks) * numLayers;
    counts.numDataPackets = static_cast<double>(counts.numPackets);
    return counts;
}

SJpeg2000Cost EstimateJpeg2000Cost(const SJpeg2000Layout& layout, const FJpeg2000Claims& claimsOf)
{
    double largestTileBytes = 0;
    double readingBytes = 0; ///< of the largest tile's packet headers, which the allocator may keep
    SJpeg2000Cost cost;
    for (std::int64_t tile = 0; tile < layout.GetNumTiles(); ++tile)
    {
        auto counts = CountJpeg2000Tile(layout, tile);
        const auto claims = claimsOf ? claimsOf(tile) : SJpeg2000Claims{};
        cost.work += claims.work + kHeaderBitNs * claims.numHeaderBits;
        readingBytes = std::max(readingBytes, claims.numReadingBytes);
        if (claims.isKnown)
        {
            counts.numSamplePasses = claims.numSamplePasses;
            counts.numBlockPasses = claims.numBlockPasses;
            counts.numBlockLayers = claims.numBlockLayers;
            counts.numDataPackets = claims.numDataPackets;
            counts.numContributionBytes = kChunkBytes * claims.numPieceRecords +
                                          kAllocationBytes * claims.numPieceLists +
                                          kSegmentBytes * claims.numExtraSegmentRecords;
        }
        largestTileBytes = std::max(largestTileBytes, GetTileBytes(layout, tile, counts));
        cost.numPackets += counts.numPackets;
        cost.work += GetTileWork(counts);
    }

    cost.work += kFileByteNs * static_cast<double>(layout.fileSize) +
                 kMarkerNs * static_cast<double>(layout.numMarkers) +
                 kPacketLengthByteNs * static_cast<double>(layout.numPacketLengthBytes);

    // While decoding, OpenJPEG holds the image and the coded data of a tile; then we copy the image. The many small
    // records of the tiles stay with the allocator, but the large blocks go back to the system.
    const auto codedBytes = static_cast<double>(layout.fileSize);
    const double copyBytes = kDecodedSampleBytes * GetNumDecodedSamples(layout);
    const double indexBytes = kMarkerRecordBytes * static_cast<double>(layout.numMarkers) +
                              (kTilePartRecordBytes + kTilePartSpanBytes) * static_cast<double>(layout.numTileParts);
    // And the host's buffer, which the reading fills: the honest files of the budget were measured with it.
    cost.peakBytes = GetTileRecordBytes(layout) + indexBytes + kSampleBytes * GetNumOutputSamples(layout) +
                     largestTileBytes + std::max(codedBytes, copyBytes) + copyBytes + readingBytes +
                     static_cast<double>(layout.numHeldBoxBytes);
    return cost;
}

SJpeg2000Cost GetJpeg2000Budget(const SJpeg2000Layout& layout)
{
    const double numSamples = GetNumDecodedSamples(layout);
    return {kMemoryAllowance * kHonestBytesPerSample * numSamples + kFixedBytes, GetMostReadingNs(numSamples), 0};
}

void CheckJpeg2000Tiles(const SJpeg2000Layout& layout)
{
    CheckBudget({GetTileRecordBytes(layout), kTileNs * static_cast<double>(layout.GetNumTiles()), 0},
                GetJpeg2000Budget(layout));
}

void CheckJpeg2000Cost(const SJpeg2000Layout& layout, std::FILE* file)
{
    const auto cost = EstimateJpeg2000Cost(layout);
    if (cost.numPackets > layout.fileSize)
        VELNOR_THROW(CFileIoError, "JPEG 2000 header claims more packets than the file can hold");
    const auto budget = GetJpeg2000Budget(layout);
    if (IsWithin(cost, budget))
        return;
    // Honest files claim far fewer passes, segments and pieces than the markers allow, so their packet headers are
    // read, unless the cost without any is too much already, and for no longer than the rest of the budget allows.
    const auto least = EstimateJpeg2000Cost(layout, [&](std::int64_t tile) {
        SJpeg2000Claims none;
        none.isKnown = true;
        none.work = kJpeg2000PacketStepNs * CountJpeg2000Tile(layout, tile).numProgressionSteps;
        return none;
    });
    CheckBudget(least, budget);
    double maxWork = budget.work - least.work;
    CheckBudget(EstimateJpeg2000Cost(layout,
                                     [&](std::int64_t tile) {
                                         const auto claims = ReadJpeg2000Packets(file, layout, tile, maxWork);
                                         maxWork -= claims.work;
                                         return claims;
                                     }),
                budget);
}

} // namespace Velnor::FileIO
