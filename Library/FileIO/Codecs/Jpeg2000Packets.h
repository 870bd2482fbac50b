#pragma once

#include "FileIO/Codecs/Jpeg2000Layout.h"

namespace Velnor::FileIO
{

/// Time in nanoseconds of a step of the reading's walk through a tile's progressions, which takes as many steps as
/// OpenJPEG's at least.
constexpr double kJpeg2000PacketStepNs = 10.0;

/// The coding passes that OpenJPEG decodes of a code-block of high throughput, whatever its bit-planes: a cleaning
/// pass, then one of significance and one of refinement. It refuses a code-block that claims more.
constexpr int kMostHighThroughputPasses = 3;
/// Three of them, over noise and random bytes, in code-blocks of 4 by 1024 to 64 by 64, took OpenJPEG up to 26 ns a
/// sample with all the rest of its decoding, where three of the other passes count 20 ns: each counts as one and a
/// half of those.
constexpr double kHighThroughputPassWeight = 1.5;

/// What the packet headers of a tile give its code-blocks.
struct SJpeg2000Claims
{
    bool isKnown = false;              ///< else only what the markers allow is known
    double numSamplePasses = 0;        ///< samples times the coding passes that decoding runs on them
    double numBlockPasses = 0;         ///< code-blocks times the same
    double numBlockLayers = 0;         ///< code-blocks that a layer brings
    double numDataPackets = 0;         ///< packets that bring data
    double numHeaderBits = 0;          ///< of all the packet headers
    double numReadingBytes = 0;        ///< that the reading held at most
    double numPieceRecords = 0;        ///< of the lists of the pieces of segments that layers bring, as allocated
    double numPieceLists = 0;          ///< one for each code-block that has a piece
    double numExtraSegmentRecords = 0; ///< beyond the ten that every code-block has
    double work = 0; ///< of reading them, in nanoseconds as the budget counts them; also where unknown
};

/// Follows the packets of one tile through all its progressions, reading their headers as OpenJPEG 2.5 does and
/// passing over their data. Unknown if OpenJPEG would fail on them, or find them elsewhere (headers packed in
/// markers), or if they do not end where the tile's data ends, as an encoder's do, or if reading them would take more
/// than `maxWork`.
SJpeg2000Claims ReadJpeg2000Packets(std::FILE* file, const SJpeg2000Layout& layout, std::int64_t tile, double maxWork);

} // namespace Velnor::FileIO
