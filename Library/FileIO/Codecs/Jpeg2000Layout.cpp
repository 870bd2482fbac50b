#include "FileIO/Codecs/Jpeg2000Layout.h"

#include <cctype>
#include <string>

namespace Velnor::FileIO
{
namespace
{

// Box types.
constexpr std::int64_t kSignatureBox = 0x6A502020;         // "jP  "
constexpr std::int64_t kFileTypeBox = 0x66747970;          // "ftyp"
constexpr std::int64_t kHeaderBox = 0x6A703268;            // "jp2h"
constexpr std::int64_t kCodeStreamBox = 0x6A703263;        // "jp2c"
constexpr std::int64_t kImageHeaderBox = 0x69686472;       // "ihdr"
constexpr std::int64_t kColourBox = 0x636F6C72;            // "colr"
constexpr std::int64_t kPaletteBox = 0x70636C72;           // "pclr"
constexpr std::int64_t kComponentMappingBox = 0x636D6170;  // "cmap"
constexpr std::int64_t kChannelDefinitionBox = 0x63646566; // "cdef"
/// Those that belong in the header box, and nowhere else: the image header first, then each of the others once,
/// but for the colour, of which OpenJPEG takes the first.
constexpr std::int64_t kHeaderBoxParts[] = {
    kImageHeaderBox, kColourBox,
    0x62706363, // "bpcc", the components' depths
    kPaletteBox,     kComponentMappingBox, kChannelDefinitionBox,
    0x72657320, // "res ", the resolution
};
/// Honest writers write four boxes, and editors of metadata add a few before or after the code stream: far fewer
/// than this in all. OpenJPEG takes some 120 ns for each box.
constexpr int kMaxBoxes = 1000;

bool IsHeaderBoxPart(std::int64_t type)
{
    return std::find(std::begin(kHeaderBoxParts), std::end(kHeaderBoxParts), type) != std::end(kHeaderBoxParts);
}

/// The box's type in its four letters.
std::string GetBoxName(std::int64_t type)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto letter = static_cast<char>(type >> shift & 0xFF);
        name += std::isprint(static_cast<unsigned char>(letter)) != 0 ? letter : '?';
    }
    return name;
}

[[noreturn]] void RefuseBox(const char* what, std::int64_t type)
{
    VELNOR_THROW(CFileIoError, std::string("JPEG 2000 box ") + what + ": " + GetBoxName(type));
}

/// Refuses a box outside the header box where honest writers do not put it: the signature comes first, the file type
/// second, the header box once before the code stream, that once, and the parts of the header box nowhere else.
void CheckBoxPlace(std::int64_t type, int numBoxes, bool hasHeaderBox, bool hasCodeStream)
{
    if ((numBoxes == 1) != (type == kSignatureBox) || (numBoxes == 2) != (type == kFileTypeBox) ||
        (type == kCodeStreamBox && !hasHeaderBox) || (type == kHeaderBox && hasCodeStream) || IsHeaderBoxPart(type))
        RefuseBox("out of place", type);
    if ((type == kHeaderBox && hasHeaderBox) || (type == kCodeStreamBox && hasCodeStream))
        RefuseBox("repeated", type);
}

// Markers.
constexpr std::int64_t kStartOfCodeStream = 0xFF4F;
constexpr std::int64_t kImageAndTileSize = 0xFF51;
constexpr std::int64_t kCodingStyle = 0xFF52;
constexpr std::int64_t kComponentCodingStyle = 0xFF53;
constexpr std::int64_t kQuantisation = 0xFF5C;
constexpr std::int64_t kComponentQuantisation = 0xFF5D;
constexpr std::int64_t kRegionOfInterest = 0xFF5E;
constexpr std::int64_t kProgressionChange = 0xFF5F;
constexpr std::int64_t kPacketLengths = 0xFF58; ///< of a tile-part
constexpr std::int64_t kPackedHeaders = 0xFF60;
constexpr std::int64_t kPackedTileHeaders = 0xFF61;
constexpr std::int64_t kStartOfTilePart = 0xFF90;
constexpr std::int64_t kStartOfData = 0xFF93;
constexpr std::int64_t kEndOfCodeStream = 0xFFD9;
constexpr std::int64_t kFirstMarker = 0xFF00; ///< the least value of two bytes that may be a marker
/// The markers of the extensions to the code stream, which an image of 8 bits has no use for: OpenJPEG reads
/// multiple component transforms, and copies them into every tile.
constexpr std::int64_t kFirstExtensionMarker = 0xFF70;
constexpr std::int64_t kLastExtensionMarker = 0xFF7F;

/// Where honest writers put a marker segment: in the main header, first or after the size, or in a tile-part
/// header.
enum EMarkerPlace : unsigned
{
    kBeforeSize = 1,
    kMainHeader = 2,
    kTilePartHeader = 4
};

/// How many times a header holds a marker.
enum EMarkerCount
{
    kAnyNumber,
    kOnce,
    kOncePerComponent
};

struct SMarker
{
    std::int64_t marker;
    const char* name;
    unsigned places; ///< where honest writers put it; none for a marker that is no header's
    EMarkerCount count;
};

/// The markers of the code stream, as OpenJPEG 2.5, grok, OpenJPH, Pillow, ImageMagick, vips, ffmpeg and OpenCV write
/// them, at all their options, and as the standard allows them. Any other marker, in a header, is refused.
constexpr SMarker kMarkers[] = {
    {kImageAndTileSize, "SIZ", kBeforeSize, kOnce},
    {kCodingStyle, "COD", kMainHeader | kTilePartHeader, kOnce},
    {kComponentCodingStyle, "COC", kMainHeader | kTilePartHeader, kOncePerComponent},
    {kQuantisation, "QCD", kMainHeader | kTilePartHeader, kOnce},
    {kComponentQuantisation, "QCC", kMainHeader | kTilePartHeader, kOncePerComponent},
    {kRegionOfInterest, "RGN", kMainHeader | kTilePartHeader, kOncePerComponent},
    {kProgressionChange, "POC", kMainHeader | kTilePartHeader, kOnce},
    {0xFF50, "CAP", kMainHeader, kOnce}, // capabilities, which coders of high throughput write
    {0xFF59, "CPF", kMainHeader, kOnce}, // their profile
    {0xFF55, "TLM", kMainHeader, kAnyNumber},
    {0xFF57, "PLM", kMainHeader, kAnyNumber},
    {kPacketLengths, "PLT", kTilePartHeader, kAnyNumber},
    {kPackedHeaders, "PPM", kMainHeader, kAnyNumber},
    {kPackedTileHeaders, "PPT", kTilePartHeader, kAnyNumber},
    {0xFF63, "CRG", kMainHeader, kOnce},
    {0xFF64, "COM", kMainHeader | kTilePartHeader, kAnyNumber},
    // Never in a header's segments: they start and end the code stream, tile-parts, their data and packets.
    {kStartOfCodeStream, "SOC", 0, kAnyNumber},
    {kStartOfTilePart, "SOT", 0, kAnyNumber},
    {kStartOfData, "SOD", 0, kAnyNumber},
    {0xFF91, "SOP", 0, kAnyNumber},
    {0xFF92, "EPH", 0, kAnyNumber},
    {kEndOfCodeStream, "EOC", 0, kAnyNumber},
    // The extensions', refused anywhere.
    {0xFF70, "DCO", 0, kAnyNumber},
    {0xFF71, "VMS", 0, kAnyNumber},
    {0xFF72, "DFS", 0, kAnyNumber},
    {0xFF73, "ADS", 0, kAnyNumber},
    {0xFF74, "MCT", 0, kAnyNumber},
    {0xFF75, "MCC", 0, kAnyNumber},
    {0xFF76, "NLT", 0, kAnyNumber},
    {0xFF77, "MCO", 0, kAnyNumber},
    {0xFF78, "CBD", 0, kAnyNumber},
    {0xFF79, "ATK", 0, kAnyNumber},
};

const SMarker* FindMarker(std::int64_t marker)
{
    const auto found = std::find_if(std::begin(kMarkers), std::end(kMarkers),
                                    [&](const SMarker& entry) { return entry.marker == marker; });
    return found == std::end(kMarkers) ? nullptr : found;
}

/// The marker's name and code, as "MCT (0xFF74)", or its code alone.
std::string GetMarkerName(std::int64_t marker)
{
    std::array<char, 8> code{};
    std::snprintf(code.data(), code.size(), "0x%04X", static_cast<unsigned>(marker));
    const auto* const known = FindMarker(marker);
    return known == nullptr ? code.data() : known->name + std::string(" (") + code.data() + ")";
}

constexpr int kMinTileBytes = 14; ///< a tile-part holds at least its two markers
constexpr int kMaxTiles = 65535;
constexpr int kMaxComponents = 16384;
constexpr int kMaxBlockSize = 10; ///< of a side, and 12 for both together
constexpr int kMaxBlockArea = 12;
constexpr int kDefaultPrecinctSize = 15;

constexpr int kReversibleTransform = 1; ///< the 5-3 wavelet; else 9-7

// Quantisation styles.
constexpr int kNoQuantisation = 0;
constexpr int kDerivedQuantisation = 1;

constexpr std::size_t kBufferSize = 1 << 16;

} // namespace

/// Reads big-endian fields through a window of the file, so that walking from marker to marker costs no read of the
/// coded data between them. Beyond the end of the file the fields are 0, which is no box and no marker.
class CJpeg2000HeaderReader::CFields
{
public:
    CFields(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}

    std::int64_t Read(int numBytes)
    {
        std::int64_t value = 0;
        for (int i = 0; i < numBytes; ++i, ++position_)
            value = value * 256 + ReadByte();
        return value;
    }

    std::int64_t GetSize() const { return size_; }
    std::int64_t GetPosition() const { return position_; }
    void MoveTo(std::int64_t position) { position_ = position; }

private:
    int ReadByte()
    {
        if (position_ < 0 || position_ >= size_)
            return 0;
        if (position_ < windowStart_ || position_ >= windowStart_ + static_cast<std::int64_t>(window_.size()))
            Fill();
        const auto offset = static_cast<std::size_t>(position_ - windowStart_);
        return offset < window_.size() ? window_[offset] : 0;
    }

    void Fill()
    {
        window_.resize(kBufferSize);
        windowStart_ = position_;
        const bool moved = std::fseek(file_, static_cast<long>(position_), SEEK_SET) == 0;
        window_.resize(moved ? std::fread(window_.data(), 1, kBufferSize, file_) : 0);
    }

    std::FILE* file_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    std::int64_t windowStart_ = 0;
    Bytes window_;
};

bool SJpeg2000Layout::HasWholeComponents() const
{
    const auto countSamples = [](std::int64_t start, std::int64_t end, int step) {
        return (end + step - 1) / step - (start + step - 1) / step;
    };
    return std::all_of(components.begin(), components.end(), [&](const SJpeg2000Component& component) {
        return countSamples(image.x0, image.x1, component.stepX) == image.GetWidth() &&
               countSamples(image.y0, image.y1, component.stepY) == image.GetHeight();
    });
}

std::vector<SJpeg2000Progression> SJpeg2000Layout::GetProgressions(std::int64_t tile) const
{
    const auto& tileCoding = GetTileCoding(tile);
    if (tileCoding.numProgressionChanges > 0)
        return {tileCoding.progressionChanges.begin(),
                tileCoding.progressionChanges.begin() + tileCoding.numProgressionChanges};
    int numResolutions = 0;
    for (int component = 0; component < static_cast<int>(components.size()); ++component)
        numResolutions = std::max(numResolutions, GetCoding(tile, component).numResolutions);
    return {{tileCoding.order, 0, 0, tileCoding.numLayers, numResolutions, static_cast<int>(components.size())}};
}

SJpeg2000Area SJpeg2000Layout::GetTile(std::int64_t tile) const
{
    const auto across = tile % numTilesAcross;
    const auto down = tile / numTilesAcross;
    const auto width = firstTile.GetWidth();
    const auto height = firstTile.GetHeight();
    return {std::max(firstTile.x0 + across * width, image.x0), std::max(firstTile.y0 + down * height, image.y0),
            std::min(firstTile.x0 + (across + 1) * width, image.x1),
            std::min(firstTile.y0 + (down + 1) * height, image.y1)};
}

CJpeg2000HeaderReader::CJpeg2000HeaderReader(std::FILE* file, std::int64_t fileSize, bool isCodeStream)
    : fields_(std::make_unique<CFields>(file, fileSize)), isCodeStream_(isCodeStream)
{
    layout_.fileSize = fileSize;
}

CJpeg2000HeaderReader::~CJpeg2000HeaderReader() = default;

bool CJpeg2000HeaderReader::ReadSize()
{
    if (!(isCodeStream_ || FindCodeStream()) || fields_->Read(2) != kStartOfCodeStream)
        return false;
    const auto marker = fields_->Read(2);
    if (marker < kFirstMarker)
        return false;
    CheckMarker(marker, kBeforeSize);
    if (!ReadSizeFields())
        return false;
    // OpenJPEG applies a channel definition in the square of its entries.
    if (numDefinedChannels_ > layout_.GetNumOutputComponents())
        VELNOR_THROW(CFileIoError, "JPEG 2000 channel definition names more channels than the image has");
    return true;
}

/// Refuses a marker that honest files do not hold in this place of a header.
/// @throws CFileIoError naming the marker
void CJpeg2000HeaderReader::CheckMarker(std::int64_t marker, unsigned place)
{
    const auto* const known = FindMarker(marker);
    if (marker >= kFirstExtensionMarker && marker <= kLastExtensionMarker)
        VELNOR_THROW(CFileIoError, "JPEG 2000 header holds an extension that an image of 8 bits has no use for: " +
                                       GetMarkerName(marker));
    if (known == nullptr)
        VELNOR_THROW(CFileIoError,
                     "JPEG 2000 header holds a marker that honest files do not: " + GetMarkerName(marker));
    if ((known->places & place) == 0)
        VELNOR_THROW(CFileIoError, "JPEG 2000 header holds a marker out of its place: " + GetMarkerName(marker));
}

/// Refuses a second marker of a kind that a header holds once, or once for each component.
/// @throws CFileIoError naming the marker
void CJpeg2000HeaderReader::CheckRepeat(std::int64_t marker)
{
    const auto count = FindMarker(marker)->count;
    if (count == kAnyNumber)
        return;
    std::int64_t held = marker;
    if (count == kOncePerComponent)
    {
        const auto start = fields_->GetPosition();
        fields_->Read(2); // the length
        int component = 0;
        ReadComponentIndex(component);
        fields_->MoveTo(start);
        held += static_cast<std::int64_t>(component + 1) << 16;
    }
    if (std::find(markersHeldOnce_.begin(), markersHeldOnce_.end(), held) != markersHeldOnce_.end())
        VELNOR_THROW(CFileIoError, "JPEG 2000 header repeats a marker that it may hold once" +
                                       std::string(count == kOncePerComponent ? " for each component: " : ": ") +
                                       GetMarkerName(marker));
    markersHeldOnce_.push_back(held);
}

/// Walks the boxes up to the end of the file, as honest writers place them: the signature, the file type, the header
/// box, and the code stream, with boxes of metadata before and after them, which OpenJPEG reads too, those after the
/// code stream once it has decoded it. Moves to the start of the code stream. Notes a palette that decoding applies:
/// OpenJPEG applies one only with a component mapping after it.
/// @throws CFileIoError for a box out of place or repeated, naming it, or for more boxes than honest files hold
bool CJpeg2000HeaderReader::FindCodeStream()
{
    auto& fields = *fields_;
    SChannels channels;
    int numBoxes = 0;
    bool hasHeaderBox = false;
    std::int64_t codeStream = -1;
    // After the code stream, OpenJPEG passes over bytes too few for a box.
    constexpr std::int64_t kBoxStartBytes = 8;
    for (;;)
    {
        const auto numLeft = fields.GetSize() - fields.GetPosition();
        if (numLeft <= 0 || (codeStream >= 0 && numLeft < kBoxStartBytes))
            break;
        CountBox(numBoxes);
        const auto [type, end] = ReadBoxStart();
        CheckBoxPlace(type, numBoxes, hasHeaderBox, codeStream >= 0);
        if (type == kCodeStreamBox)
        {
            codeStream = fields.GetPosition();
            if (end < codeStream) // a length of 0, to the end of the file, which only a code stream may have
                break;
        }
        else if (end < fields.GetPosition())
            return false;
        if (type == kFileTypeBox || type == kHeaderBox)
            layout_.numHeldBoxBytes += 2 * (end - fields.GetPosition());
        if (type == kHeaderBox && !ReadHeaderBox(end, channels, numBoxes))
            return false;
        hasHeaderBox = hasHeaderBox || type == kHeaderBox;
        fields.MoveTo(end);
    }
    if (codeStream < 0)
        return false;
    layout_.numPaletteColumns = channels.isMapped ? channels.numPaletteColumns : 0;
    numDefinedChannels_ = channels.numDefined;
    fields.MoveTo(codeStream);
    return true;
}

void CJpeg2000HeaderReader::CountBox(int& numBoxes)
{
    if (++numBoxes > kMaxBoxes)
        VELNOR_THROW(CFileIoError, "JPEG 2000 file holds more boxes than honest files do");
}

/// The boxes inside the header box, up to its end: the image header first, and the other parts of the header each
/// once, but the colour.
/// @throws CFileIoError for a box out of place or repeated, naming it
bool CJpeg2000HeaderReader::ReadHeaderBox(std::int64_t end, SChannels& channels, int& numBoxes)
{
    auto& fields = *fields_;
    std::vector<std::int64_t> parts;
    while (fields.GetPosition() < end)
    {
        CountBox(numBoxes);
        const auto [type, boxEnd] = ReadBoxStart();
        if (boxEnd < fields.GetPosition() || boxEnd > end)
            return false;
        if (!IsHeaderBoxPart(type) || (parts.empty() && type != kImageHeaderBox))
            RefuseBox("out of place", type);
        if (type != kColourBox && std::find(parts.begin(), parts.end(), type) != parts.end())
            RefuseBox("repeated", type);
        parts.push_back(type);
        NoteHeaderBoxPart(type, channels);
        fields.MoveTo(boxEnd);
    }
    return true;
}

void CJpeg2000HeaderReader::NoteHeaderBoxPart(std::int64_t type, SChannels& channels)
{
    if (type == kPaletteBox)
        channels.numPaletteColumns = static_cast<int>(fields_->Read(3) % 256); // after the number of entries
    if (type == kComponentMappingBox && channels.numPaletteColumns > 0)
        channels.isMapped = true;
    if (type == kChannelDefinitionBox)
        channels.numDefined = static_cast<int>(fields_->Read(2));
}

/// Reads a box's length and type, and gives its type and the position of its end.
CJpeg2000HeaderReader::SBoxStart CJpeg2000HeaderReader::ReadBoxStart()
{
    auto& fields = *fields_;
    const auto start = fields.GetPosition();
    auto length = fields.Read(4);
    const auto type = fields.Read(4);
    if (length == 1) // a length of eight bytes follows
        length = fields.Read(4) == 0 ? fields.Read(4) : 0;
    return {type, start + length};
}

bool CJpeg2000HeaderReader::ReadSizeFields()
{
    auto& fields = *fields_;
    const auto start = fields.GetPosition();
    const auto length = fields.Read(2);
    fields.Read(2); // capabilities
    std::int64_t values[8] = {};
    for (auto& value : values)
        value = fields.Read(4);
    const auto [right, bottom, left, top, tileWidth, tileHeight, tileLeft, tileTop] = values;
    const auto numComponents = fields.Read(2);
    if (numComponents < 1 || numComponents > kMaxComponents || length != 38 + 3 * numComponents || tileWidth == 0 ||
        tileHeight == 0 || tileLeft > left || tileTop > top || tileLeft + tileWidth <= left ||
        tileTop + tileHeight <= top)
        return false;

    layout_.image = {left, top, right, bottom};
    CheckClaimedSize(layout_.image.GetWidth(), layout_.image.GetHeight());
    layout_.firstTile = {tileLeft, tileTop, tileLeft + tileWidth, tileTop + tileHeight};
    layout_.numTilesAcross = (right - tileLeft + tileWidth - 1) / tileWidth;
    layout_.numTilesDown = (bottom - tileTop + tileHeight - 1) / tileHeight;
    if (layout_.numTilesAcross * kMinTileBytes > fields.GetSize() / layout_.numTilesDown)
        VELNOR_THROW(CFileIoError, "JPEG 2000 header claims more tiles than the file can hold");
    if (layout_.GetNumTiles() > kMaxTiles)
        return false;

    layout_.components.resize(static_cast<std::size_t>(numComponents));
    for (auto& component : layout_.components)
    {
        const auto format = fields.Read(1);
        component = {static_cast<int>(fields.Read(1)), static_cast<int>(fields.Read(1)),
                     static_cast<int>(format % 128) + 1, format >= 128};
        if (component.stepX == 0 || component.stepY == 0)
            return false;
        CheckSampleFormat(component.depth <= 8);
    }
    return fields.GetPosition() == start + length;
}

bool CJpeg2000HeaderReader::ReadTiles()
{
    auto& fields = *fields_;
    mainCoding_.resize(layout_.components.size());
    markersHeldOnce_.clear();
    for (auto marker = fields.Read(2); marker != kStartOfTilePart; marker = fields.Read(2))
        if (marker < kFirstMarker || !ReadMarkerSegment(marker, -1))
            return false;
    if (mainTileCoding_.numLayers == 0 || mainCoding_[0].numResolutions == 0 || !hasMainQuantisation_)
        return false; // OpenJPEG needs a coding style and a quantisation in the main header

    const auto numTiles = static_cast<std::size_t>(layout_.GetNumTiles());
    layout_.tiles.assign(numTiles, mainTileCoding_);
    layout_.coding.reserve(numTiles * mainCoding_.size());
    for (std::size_t tile = 0; tile < numTiles; ++tile)
        layout_.coding.insert(layout_.coding.end(), mainCoding_.begin(), mainCoding_.end());
    tileParts_.assign(numTiles, {});

    for (auto marker = kStartOfTilePart; marker != kEndOfCodeStream; marker = fields.Read(2))
        if (marker != kStartOfTilePart || !ReadTilePart())
            return false;
    bool isEveryTileThere = true;
    for (const auto& parts : tileParts_)
    {
        layout_.numTileParts += std::max(parts.numFound, parts.numDeclared); // OpenJPEG's records of them
        isEveryTileThere = isEveryTileThere && parts.numFound > 0;
    }
    return isEveryTileThere;
}

/// Reads the header of one tile-part, from just after its first marker, and moves past its data.
bool CJpeg2000HeaderReader::ReadTilePart()
{
    auto& fields = *fields_;
    const auto start = fields.GetPosition() - 2;
    const auto length = fields.Read(2);
    const auto tile = fields.Read(2);
    const auto partLength = fields.Read(4);
    fields.Read(1); // the part's number
    const auto numParts = static_cast<int>(fields.Read(1));
    if (length != 10 || tile >= layout_.GetNumTiles())
        return false;
    auto& parts = tileParts_[static_cast<std::size_t>(tile)];
    if (parts.numFound++ == 0)
        parts.numDeclared = numParts;
    layout_.numMarkers += 2; // with the start of data

    markersHeldOnce_.clear();
    for (auto marker = fields.Read(2); marker != kStartOfData; marker = fields.Read(2))
        if (marker < kFirstMarker || !ReadMarkerSegment(marker, tile))
            return false;
    const auto end = partLength == 0 ? fields.GetSize() - 2 : start + partLength; // 0: up to the end marker
    if (end < fields.GetPosition() || end > fields.GetSize())
        return false;
    layout_.tiles[static_cast<std::size_t>(tile)].data.push_back({fields.GetPosition(), end});
    fields.MoveTo(end);
    return true;
}

/// Reads a marker segment in the main header (tile -1) or in a tile-part header, from just after its marker.
/// @throws CFileIoError for a marker that honest files do not hold there, or not so many times
bool CJpeg2000HeaderReader::ReadMarkerSegment(std::int64_t marker, std::int64_t tile)
{
    CheckMarker(marker, tile < 0 ? kMainHeader : kTilePartHeader);
    CheckRepeat(marker);
    auto& fields = *fields_;
    const auto start = fields.GetPosition();
    const auto end = start + fields.Read(2);
    if (end < start + 2)
        return false;
    ++layout_.numMarkers;

    bool isRead = true;
    if (marker == kCodingStyle || marker == kComponentCodingStyle)
        isRead = ReadCodingStyle(tile, marker == kCodingStyle, end);
    else if (marker == kQuantisation || marker == kComponentQuantisation)
        isRead = ReadQuantisation(tile, marker == kQuantisation, end);
    else if (marker == kRegionOfInterest)
        isRead = ReadRegionOfInterest(tile, end);
    else if (marker == kProgressionChange)
        isRead = ReadProgressionChange(tile, end);
    else if (marker == kPackedHeaders || marker == kPackedTileHeaders)
        GetTileCoding(tile).hasPackedHeaders = true;
    else if (marker == kPacketLengths)
        layout_.numPacketLengthBytes += end - start - 2;
    fields.MoveTo(end);
    return isRead;
}

/// A coding style marker for all components sets them all alike, whatever component markers came before, as in
/// OpenJPEG.
bool CJpeg2000HeaderReader::ReadCodingStyle(std::int64_t tile, bool isForAllComponents, std::int64_t end)
{
    auto& fields = *fields_;
    int component = 0;
    if (!isForAllComponents && !ReadComponentIndex(component))
        return false;
    const auto style = static_cast<int>(fields.Read(1));
    const bool hasPrecincts = style % 2 == 1;
    if (isForAllComponents)
    {
        auto& tileCoding = GetTileCoding(tile);
        tileCoding.style = style;
        tileCoding.order = static_cast<int>(fields.Read(1));
        tileCoding.numLayers = static_cast<int>(fields.Read(2));
        fields.Read(1); // colour transform
        if (tileCoding.numLayers == 0)
            return false;
    }

    SJpeg2000Coding given = GetCoding(tile, component);
    given.numResolutions = static_cast<int>(fields.Read(1)) + 1;
    given.blockWidth = static_cast<int>(fields.Read(1)) + 2;
    given.blockHeight = static_cast<int>(fields.Read(1)) + 2;
    given.blockStyle = static_cast<int>(fields.Read(1));
    given.isReversible = fields.Read(1) == kReversibleTransform;
    if (given.numResolutions > kMaxJpeg2000Resolutions || given.blockWidth > kMaxBlockSize ||
        given.blockHeight > kMaxBlockSize || given.blockWidth + given.blockHeight > kMaxBlockArea)
        return false;
    for (int resolution = 0; resolution < given.numResolutions; ++resolution)
    {
        const auto exponents = hasPrecincts ? fields.Read(1) : kDefaultPrecinctSize * 17;
        given.precinctWidths[resolution] = static_cast<std::uint8_t>(exponents % 16);
        given.precinctHeights[resolution] = static_cast<std::uint8_t>(exponents / 16);
        if (resolution > 0 && (exponents % 16 == 0 || exponents / 16 == 0))
            return false; // only the lowest resolution may have precincts of one sample
    }
    if (fields.GetPosition() != end)
        return false;

    ForComponents(tile, isForAllComponents ? -1 : component, [&](SJpeg2000Coding& coding) {
        const auto quantisation = coding;
        coding = given;
        coding.guardBits = quantisation.guardBits;
        coding.exponents = quantisation.exponents;
        coding.roiShift = quantisation.roiShift;
    });
    return true;
}

/// A quantisation marker for all components sets them all alike, as in OpenJPEG. Bands that it does not name keep
/// their exponents.
bool CJpeg2000HeaderReader::ReadQuantisation(std::int64_t tile, bool isForAllComponents, std::int64_t end)
{
    auto& fields = *fields_;
    int component = 0;
    if (!isForAllComponents && !ReadComponentIndex(component))
        return false;
    auto given = GetCoding(tile, component);
    const auto style = fields.Read(1);
    given.guardBits = static_cast<int>(style >> 5);
    const auto numBytes = end - fields.GetPosition();
    const auto numBands = (style & 0x1F) == kNoQuantisation        ? numBytes
                          : (style & 0x1F) == kDerivedQuantisation ? std::min<std::int64_t>(numBytes / 2, 1)
                                                                   : numBytes / 2;
    for (std::int64_t band = 0; band < numBands; ++band)
    {
        const auto exponent = (style & 0x1F) == kNoQuantisation ? fields.Read(1) >> 3 : fields.Read(2) >> 11;
        if (band < kMaxJpeg2000Bands)
            given.exponents[static_cast<std::size_t>(band)] = static_cast<std::uint8_t>(exponent);
    }
    if ((style & 0x1F) == kDerivedQuantisation) // each level of the transform one less
        for (int band = 1; band < kMaxJpeg2000Bands; ++band)
            given.exponents[band] = static_cast<std::uint8_t>(std::max(given.exponents[0] - (band - 1) / 3, 0));
    if (fields.GetPosition() != end)
        return false;
    hasMainQuantisation_ = hasMainQuantisation_ || (tile < 0 && isForAllComponents);

    ForComponents(tile, isForAllComponents ? -1 : component, [&](SJpeg2000Coding& coding) {
        coding.guardBits = given.guardBits;
        coding.exponents = given.exponents;
    });
    return true;
}

bool CJpeg2000HeaderReader::ReadRegionOfInterest(std::int64_t tile, std::int64_t end)
{
    int component = 0;
    if (!ReadComponentIndex(component))
        return false;
    fields_->Read(1); // style
    GetCoding(tile, component).roiShift = static_cast<int>(fields_->Read(1));
    return fields_->GetPosition() == end;
}

/// Adds to the tile's changes, or to the main header's, as OpenJPEG does: it caps the layers at the number known
/// when it reads them, and the components at their number.
bool CJpeg2000HeaderReader::ReadProgressionChange(std::int64_t tile, std::int64_t end)
{
    auto& fields = *fields_;
    auto& tileCoding = GetTileCoding(tile);
    const auto numComponents = static_cast<int>(layout_.components.size());
    const int componentBytes = numComponents > 256 ? 2 : 1;
    const auto numChanges = (end - fields.GetPosition()) / (5 + 2 * componentBytes);
    if (numChanges == 0 || tileCoding.numProgressionChanges + numChanges > kMaxJpeg2000ProgressionChanges)
        return false;
    for (std::int64_t i = 0; i < numChanges; ++i)
    {
        auto& change = tileCoding.progressionChanges[static_cast<std::size_t>(tileCoding.numProgressionChanges++)];
        change.firstResolution = static_cast<int>(fields.Read(1));
        change.firstComponent = static_cast<int>(fields.Read(componentBytes));
        change.endLayer = std::min(static_cast<int>(fields.Read(2)), tileCoding.numLayers);
        change.endResolution = static_cast<int>(fields.Read(1));
        change.endComponent = std::min(static_cast<int>(fields.Read(componentBytes)), numComponents);
        change.order = static_cast<int>(fields.Read(1));
    }
    return fields.GetPosition() == end;
}

/// Of one byte, or of two when there are more components than one byte can name.
bool CJpeg2000HeaderReader::ReadComponentIndex(int& component)
{
    const auto numComponents = static_cast<int>(layout_.components.size());
    component = static_cast<int>(fields_->Read(numComponents > 256 ? 2 : 1));
    return component < numComponents;
}

template <typename Change>
void CJpeg2000HeaderReader::ForComponents(std::int64_t tile, int component, const Change& change)
{
    const auto numComponents = static_cast<int>(layout_.components.size());
    for (int other = std::max(component, 0); other < (component < 0 ? numComponents : component + 1); ++other)
        change(GetCoding(tile, other));
}

SJpeg2000TileCoding& CJpeg2000HeaderReader::GetTileCoding(std::int64_t tile)
{
    return tile < 0 ? mainTileCoding_ : layout_.tiles[static_cast<std::size_t>(tile)];
}

SJpeg2000Coding& CJpeg2000HeaderReader::GetCoding(std::int64_t tile, int component)
{
    return tile < 0 ? mainCoding_[static_cast<std::size_t>(component)]
                    : layout_.coding[static_cast<std::size_t>(tile) * layout_.components.size() +
                                     static_cast<std::size_t>(component)];
}

} // namespace Velnor::FileIO
