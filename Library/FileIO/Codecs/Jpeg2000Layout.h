#pragma once

#include "FileIO/Codecs/DecodedImage.h"

#include <array>
#include <cstdio>
#include <memory>

namespace Velnor::FileIO
{

/// OpenJPEG's limits, which a file that it decodes keeps.
constexpr int kMaxJpeg2000Resolutions = 33;
constexpr int kMaxJpeg2000Bands = 3 * kMaxJpeg2000Resolutions - 2;
constexpr int kMaxJpeg2000ProgressionChanges = 31; ///< of a tile, the main header's among them

// Code-block styles: segments that end in bypass or after every pass, and blocks of high throughput.
constexpr int kJpeg2000BypassStyle = 0x01;
constexpr int kJpeg2000TerminateEachPassStyle = 0x04;
constexpr int kJpeg2000HighThroughputStyle = 0x40;

/// What the coding style and quantisation markers say of one component of one tile. Sizes are powers of 2, given
/// by their exponents.
struct SJpeg2000Coding
{
    int numResolutions = 0; ///< 0 until a coding style marker gives it
    int blockWidth = 0;
    int blockHeight = 0;
    int blockStyle = 0;
    bool isReversible = true; ///< the 5-3 wavelet, else the 9-7, which takes longer
    std::array<std::uint8_t, kMaxJpeg2000Resolutions> precinctWidths{};
    std::array<std::uint8_t, kMaxJpeg2000Resolutions> precinctHeights{};
    int guardBits = 0;
    std::array<std::uint8_t, kMaxJpeg2000Bands> exponents{}; ///< of each band, resolution after resolution
    int roiShift = 0;
};

struct SJpeg2000Component
{
    int stepX = 1; ///< of its samples on the reference grid
    int stepY = 1;
    int depth = 8;
    bool isSigned = false;
};

/// An order in which packets follow each other, over ranges of layers, resolutions and components, the ends
/// excluded. OpenJPEG walks the tile's precincts again for each.
/// The orders of a progression, as the markers number them.
enum EJpeg2000Order
{
    kLayerResolutionComponentPosition,
    kResolutionLayerComponentPosition,
    kResolutionPositionComponentLayer,
    kPositionComponentResolutionLayer,
    kComponentPositionResolutionLayer
};

struct SJpeg2000Progression
{
    int order = 0; ///< an EJpeg2000Order; another gives no packet
    int firstResolution = 0;
    int firstComponent = 0;
    int endLayer = 0;
    int endResolution = 0;
    int endComponent = 0;
};

/// A stretch of the file, its end excluded.
struct SJpeg2000Span
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

/// What the markers say of one tile for all its components, and where its packets are.
struct SJpeg2000TileCoding
{
    int numLayers = 0; ///< 0 until a coding style marker gives them
    int order = 0;     ///< of the progression, without changes of it
    int style = 0;     ///< of the coding style marker: markers before packets, and after their headers
    /// The main header's, then the tile-part headers', which override the order. Kept in the record, as OpenJPEG
    /// keeps them, so that a tile's records take what its size says.
    std::array<SJpeg2000Progression, kMaxJpeg2000ProgressionChanges> progressionChanges{};
    int numProgressionChanges = 0;
    bool hasPackedHeaders = false;   ///< the packet headers stand in markers, of the main header or the tile's
    std::vector<SJpeg2000Span> data; ///< of each tile-part, in the order of the file
};

/// A rectangle on a grid, the left and top edge included.
struct SJpeg2000Area
{
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;

    std::int64_t GetWidth() const { return x1 - x0; }
    std::int64_t GetHeight() const { return y1 - y0; }
};

/// All that the headers of a JP2 file or a bare code stream say, as OpenJPEG reads them: the main header's coding
/// parameters are every tile's until a tile-part header of that tile overrides them, marker by marker.
struct SJpeg2000Layout
{
    std::int64_t fileSize = 0;
    SJpeg2000Area image;
    SJpeg2000Area firstTile; ///< the tile grid's cell of tile 0
    std::int64_t numTilesAcross = 0;
    std::int64_t numTilesDown = 0;
    std::vector<SJpeg2000Component> components;
    int numPaletteColumns = 0; ///< of the palette that decoding applies; 0 without

    std::vector<SJpeg2000TileCoding> tiles;
    std::vector<SJpeg2000Coding> coding; ///< of each component of each tile, tile after tile

    /// OpenJPEG notes every marker of the headers, and each tile's parts, as many as the first part says or found.
    std::int64_t numMarkers = 0;
    std::int64_t numTileParts = 0;
    /// OpenJPEG reads the file type and header boxes whole, and keeps a copy of the list of brands of one and of the
    /// colour profile of the other: twice their bytes.
    std::int64_t numHeldBoxBytes = 0;
    /// Of the segments of packet lengths in tile-part headers, which OpenJPEG reads one at a time.
    std::int64_t numPacketLengthBytes = 0;

    std::int64_t GetNumTiles() const { return numTilesAcross * numTilesDown; }

    /// The components that decoding gives: a palette makes one of each of its columns.
    int GetNumOutputComponents() const
    {
        return numPaletteColumns > 0 ? numPaletteColumns : static_cast<int>(components.size());
    }

    /// Whether every component has a sample for each pixel, as the copy of the decoded image needs.
    bool HasWholeComponents() const;

    SJpeg2000Area GetTile(std::int64_t tile) const;
    const SJpeg2000TileCoding& GetTileCoding(std::int64_t tile) const { return tiles[static_cast<std::size_t>(tile)]; }
    const SJpeg2000Coding& GetCoding(std::int64_t tile, int component) const
    {
        return coding[static_cast<std::size_t>(tile) * components.size() + static_cast<std::size_t>(component)];
    }
    /// The changes of the progression, or the one progression of every packet in the order that the tile gives.
    std::vector<SJpeg2000Progression> GetProgressions(std::int64_t tile) const;
};

/// Walks the boxes and markers of a JP2 file or a bare code stream before OpenJPEG sees it, reading only their
/// fields, and skipping the coded data. That library allocates for all that a header claims, gigabytes for a file of
/// some bytes, so the claims are counted first. And it accepts far more than honest writers write, so boxes and
/// markers are taken only where they put them, and as many as they write.
class CJpeg2000HeaderReader
{
public:
    CJpeg2000HeaderReader(std::FILE* file, std::int64_t fileSize, bool isCodeStream);
    ~CJpeg2000HeaderReader();

    /// Reads up to the end of the size marker: the image, the tile grid and the components, but not yet the tiles.
    /// False for a file that is cut or malformed there, or that OpenJPEG would refuse there.
    /// @throws CFileIoError for too many pixels, for more tiles than the file can hold, for samples deeper than
    ///         8 bits, and for a box or a marker before the size's end that honest files do not hold there
    bool ReadSize();

    /// Reads the coding parameters of every tile, after ReadSize. False for a file that is cut or malformed, or that
    /// OpenJPEG would refuse before decoding it all, or that lacks a part of some tile.
    /// @throws CFileIoError for a marker that honest files do not hold, or not there, or not so many times
    bool ReadTiles();

    const SJpeg2000Layout& GetLayout() const { return layout_; }
    /// What the main header says, before any tile-part header changes it: what OpenJPEG holds once it has read it.
    const SJpeg2000TileCoding& GetMainTileCoding() const { return mainTileCoding_; }
    const std::vector<SJpeg2000Coding>& GetMainCoding() const { return mainCoding_; }

private:
    class CFields;

    struct SBoxStart
    {
        std::int64_t type;
        std::int64_t end;
    };
    /// What the header box says of the channels that decoding gives.
    struct SChannels
    {
        int numPaletteColumns = 0;
        bool isMapped = false;
        int numDefined = 0; ///< by the channel definition; 0 without
    };

    bool FindCodeStream();
    static void CountBox(int& numBoxes);
    bool ReadHeaderBox(std::int64_t end, SChannels& channels, int& numBoxes);
    void NoteHeaderBoxPart(std::int64_t type, SChannels& channels);
    SBoxStart ReadBoxStart();
    bool ReadSizeFields();
    void CheckMarker(std::int64_t marker, unsigned place);
    void CheckRepeat(std::int64_t marker);
    bool ReadMarkerSegment(std::int64_t marker, std::int64_t tile);
    bool ReadTilePart();
    bool ReadCodingStyle(std::int64_t tile, bool isForAllComponents, std::int64_t end);
    bool ReadQuantisation(std::int64_t tile, bool isForAllComponents, std::int64_t end);
    bool ReadRegionOfInterest(std::int64_t tile, std::int64_t end);
    bool ReadProgressionChange(std::int64_t tile, std::int64_t end);
    SJpeg2000TileCoding& GetTileCoding(std::int64_t tile);
    bool ReadComponentIndex(int& component);
    SJpeg2000Coding& GetCoding(std::int64_t tile, int component);
    /// Changes one component's coding, or every component's for -1.
    template <typename Change>
    void ForComponents(std::int64_t tile, int component, const Change& change);

    std::unique_ptr<CFields> fields_;
    SJpeg2000Layout layout_;
    bool isCodeStream_;
    std::vector<SJpeg2000Coding> mainCoding_; ///< of each component, until a tile changes its own
    SJpeg2000TileCoding mainTileCoding_;
    bool hasMainQuantisation_ = false;
    struct STileParts
    {
        int numFound = 0;
        int numDeclared = 0; ///< by its first part; 0 if it says nothing
    };
    std::vector<STileParts> tileParts_; ///< of each tile
    int numDefinedChannels_ = 0;        ///< by the channel definition box; 0 without
    /// The markers of the header being read that it may hold once, with the component they are for, if any.
    std::vector<std::int64_t> markersHeldOnce_;
};

} // namespace Velnor::FileIO
