#pragma once

#include "FileIO/Codecs/Jpeg2000Packets.h"

#include <functional>

namespace Velnor::FileIO
{

/// What OpenJPEG makes of one tile, counted as it counts: precincts by rounding up at every resolution, and the
/// code-blocks of every band of every precinct.
struct SJpeg2000TileCounts
{
    std::int64_t numSamples = 0;             ///< of all components
    std::int64_t numIrreversibleSamples = 0; ///< of the components of the 9-7 wavelet
    std::int64_t numPrecincts = 0;           ///< records, one in every band of a resolution
    std::int64_t numBlocks = 0;              ///< code-blocks
    std::int64_t numTreeNodes = 0;           ///< of the two tag trees of every precinct
    std::int64_t numPackets = 0;             ///< one for each layer of each precinct of each resolution
    std::int64_t numMostPrecincts = 0;       ///< in one resolution of one component
    int numMostResolutions = 0;              ///< of one component
    double numSamplePasses = 0;              ///< samples times the most coding passes that their band allows
    double numBlockPasses = 0;               ///< code-blocks times the same
    double numBlockLayers = 0;               ///< code-blocks that a layer brings, if every layer brings every one
    double numDataPackets = 0;               ///< packets that bring data, if every one does
    double numContributionBytes = 0; ///< of the lists of coded pieces of all code-blocks, if every layer has some
    double numProgressionSteps = 0;  ///< of the packet iterator, through every progression
};

SJpeg2000TileCounts CountJpeg2000Tile(const SJpeg2000Layout& layout, std::int64_t tile);

/// A reading's cost, as much as the layout lets it be.
struct SJpeg2000Cost
{
    double peakBytes = 0;
    double work = 0; ///< in nanoseconds of the machine where the constants were measured
    std::int64_t numPackets = 0;
};

/// Gives what the packet headers of a tile claim.
using FJpeg2000Claims = std::function<SJpeg2000Claims(std::int64_t tile)>;

/// With claims of the packet headers, the cost of reading them is counted too.
SJpeg2000Cost EstimateJpeg2000Cost(const SJpeg2000Layout& layout, const FJpeg2000Claims& claimsOf = {});

/// What a reading of as many samples may cost: the memory of the costliest honest file, lossless noise, and a quarter
/// more, and its time.
SJpeg2000Cost GetJpeg2000Budget(const SJpeg2000Layout& layout);

/// Called after the size is read, before anything is allocated for the tiles.
/// @throws CFileIoError if OpenJPEG's records of the tiles alone would break the budget
void CheckJpeg2000Tiles(const SJpeg2000Layout& layout);

/// Counts first what the markers allow a file's packets to claim, and if that is too much, what their headers claim,
/// unless the rest alone is too much.
/// @throws CFileIoError if reading the file would cost more time or memory than the budget allows, or if it claims
///         more packets than it has bytes
void CheckJpeg2000Cost(const SJpeg2000Layout& layout, std::FILE* file);

} // namespace Velnor::FileIO
