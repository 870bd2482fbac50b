// The input is a JPEG 2000 code stream, whose headers the mutator changes marker by marker: codes, lengths, fields,
// segments added, moved, repeated or left out. Its reading must agree with OpenJPEG's, and must take no more memory
// than the promise allows an honest file of its size.

#include "FileIO/Codecs/Jpeg2000Cost.h"
#include "FileIO/FileIoError.h"
#include "FileIO/ImageFileReader.h"
#include "Fuzzing.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <random>
#include <string_view>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{

using namespace Velnor;
using namespace Velnor::FileIO;

// The bytes that the process holds, counted by the sanitizer's allocator, and the most since the last reset.
std::atomic<std::int64_t> numAllocatedBytes{0};
std::atomic<std::int64_t> mostAllocatedBytes{0};

void NoteAllocation(const volatile void* /*block*/, std::size_t size)
{
    const auto now = numAllocatedBytes += static_cast<std::int64_t>(size);
    for (auto most = mostAllocatedBytes.load(); now > most && !mostAllocatedBytes.compare_exchange_weak(most, now);)
    {}
}

void NoteRelease(const volatile void* block)
{
    numAllocatedBytes -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

const bool areAllocationsCounted = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteRelease) != 0;

/// What the promise allows a reading of the file.
SJpeg2000Cost GetBudget(const std::string& path, const Bytes& content)
{
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    const bool isCodeStream = content.size() >= 4 && content[0] == 0xFF && content[1] == 0x4F;
    CJpeg2000HeaderReader header(file.get(), static_cast<std::int64_t>(content.size()), isCodeStream);
    try
    {
        if (header.ReadSize())
            return GetJpeg2000Budget(header.GetLayout());
    }
    catch (const CFileIoError&)
    {}
    return GetJpeg2000Budget(SJpeg2000Layout{}); // of no image
}

/// The header, then the pixels, as a host reads them.
void Read(const std::string& path)
{
    try
    {
        const CImageFileReader reader(path);
        if (reader.IsValid() && reader.GetChannels() == 1)
        {
            GreyImage image(reader.GetWidth(), reader.GetHeight());
            reader.Read(MakeView(image));
        }
    }
    catch (const CFileIoError& error)
    {
        // The library holds the count's reading of the main header against OpenJPEG's, and refuses the file where
        // they differ: for the fuzzer, the count has read it wrong.
        REQUIRE(std::string_view(error.what()).find("otherwise than it was counted") == std::string_view::npos);
    }
}

// The mutator: a code stream is read into its marker segments and the data of its tile-parts, changed, and written
// again with every tile-part's length made whole.

constexpr std::uint32_t kStartOfCodeStream = 0xFF4F;
constexpr std::uint32_t kStartOfTilePart = 0xFF90;
constexpr std::uint32_t kStartOfData = 0xFF93;
constexpr std::uint32_t kEndOfCodeStream = 0xFFD9;
constexpr std::uint32_t kComment = 0xFF64;
constexpr std::size_t kMaxSegmentBytes = 0xFFFF;

/// A marker segment with its marker, or the data of a tile-part after its start of data, or the end marker.
struct SPiece
{
    Bytes bytes;
    bool isData = false;
};

std::uint32_t GetNumber(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]);
}

void PutNumber(Bytes& bytes, std::size_t at, std::uint32_t value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value);
}

Bytes MakeSegment(std::uint32_t marker, const Bytes& body)
{
    Bytes segment(4);
    PutNumber(segment, 0, marker, 2);
    PutNumber(segment, 2, static_cast<std::uint32_t>(body.size() + 2), 2);
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

/// Empty if the bytes are no code stream that the pieces can hold.
std::vector<SPiece> Split(const std::uint8_t* data, std::size_t size)
{
    std::vector<SPiece> pieces;
    if (size < 4 || GetNumber(data) != kStartOfCodeStream)
        return pieces;
    std::size_t tilePartEnd = size;
    for (std::size_t at = 2; at + 2 <= size;)
    {
        const auto marker = GetNumber(data + at);
        if (marker == kStartOfData || marker == kEndOfCodeStream)
        {
            const auto end = marker == kEndOfCodeStream ? at + 2 : std::max(std::min(tilePartEnd, size), at + 2);
            pieces.push_back({Bytes(data + at, data + end), marker == kStartOfData});
            at = end;
            continue;
        }
        if (at + 4 > size)
            return {};
        const auto end = at + 2 + GetNumber(data + at + 2);
        if (end > size || end < at + 4)
            return {};
        if (marker == kStartOfTilePart && end >= at + 10)
        {
            const auto length =
                static_cast<std::size_t>(data[at + 6]) << 24 | data[at + 7] << 16 | data[at + 8] << 8 | data[at + 9];
            tilePartEnd = length == 0 ? size - 2 : at + length;
        }
        pieces.push_back({Bytes(data + at, data + end), false});
        at = end;
    }
    return pieces;
}

/// Makes each tile-part's length that of its header and data, or leaves it as it was.
Bytes Join(const std::vector<SPiece>& pieces, bool isWhole)
{
    Bytes stream{0xFF, 0x4F};
    std::size_t tilePart = 0;
    for (const auto& piece : pieces)
    {
        const bool isStart =
            !piece.isData && piece.bytes.size() >= 12 && GetNumber(piece.bytes.data()) == kStartOfTilePart;
        if (isStart)
            tilePart = stream.size();
        stream.insert(stream.end(), piece.bytes.begin(), piece.bytes.end());
        if (isWhole && piece.isData && tilePart > 0)
            PutNumber(stream, tilePart + 6, static_cast<std::uint32_t>(stream.size() - tilePart), 4);
    }
    return stream;
}

/// Markers that honest files hold in headers, mostly, and a few that the reader refuses.
std::uint32_t ChooseMarker(std::minstd_rand& random)
{
    constexpr std::uint32_t kMarkers[] = {0xFF50, 0xFF51, 0xFF52, 0xFF53, 0xFF55, 0xFF57, 0xFF58, 0xFF59,
                                          0xFF5C, 0xFF5D, 0xFF5E, 0xFF5F, 0xFF60, 0xFF61, 0xFF63, 0xFF64,
                                          0xFF74, 0xFF90, 0xFF91, 0xFF93, 0xFFD9, 0xFF6F, 0xFF00};
    return kMarkers[random() % std::size(kMarkers)];
}

void MutatePieces(std::vector<SPiece>& pieces, std::minstd_rand& random)
{
    std::vector<std::size_t> headerPieces;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isData)
            headerPieces.push_back(i);
    if (headerPieces.empty())
        return;
    const auto at = headerPieces[random() % headerPieces.size()];
    auto& piece = pieces[at].bytes;
    switch (random() % 7)
    {
    case 0:
        PutNumber(piece, 0, ChooseMarker(random), 2);
        break;
    case 1:
        if (piece.size() >= 4)
            PutNumber(piece, 2, static_cast<std::uint32_t>(GetNumber(&piece[2]) + random() % 5 - 2), 2);
        break;
    case 2:
    case 3: // a segment of a few bytes, often markers, which a comment holds and a reader must pass over
    {
        Bytes body(random() % 3 * 2 + random() % 2);
        for (auto& byte : body)
            byte = static_cast<unsigned char>(random() % 4 == 0 ? 0xFF : random());
        const auto marker = random() % 2 == 0 ? kComment : ChooseMarker(random);
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), {MakeSegment(marker, body), false});
        break;
    }
    case 4:
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(headerPieces[random() % headerPieces.size()]),
                      SPiece{piece, false});
        break;
    case 5:
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    default:
        if (piece.size() > 4) // the fields of the segment
        {
            constexpr std::size_t kMoreBytes = 8;
            Bytes body(piece.begin() + 4, piece.end());
            body.resize(body.size() + kMoreBytes);
            body.resize(LLVMFuzzerMutate(body.data(), body.size() - kMoreBytes, body.size()));
            if (body.size() + 2 <= kMaxSegmentBytes)
                piece = MakeSegment(GetNumber(piece.data()), body);
        }
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    std::minstd_rand random(seed);
    auto pieces = Split(data, size);
    if (pieces.empty() || random() % 8 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    for (unsigned i = 0, n = 1 + random() % 3; i < n; ++i)
        MutatePieces(pieces, random);
    const auto stream = Join(pieces, random() % 4 != 0);
    if (stream.size() > maxSize)
        return size;
    std::copy(stream.begin(), stream.end(), data);
    return stream.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    REQUIRE(areAllocationsCounted);
    const Bytes content(data, data + size);
    const Bytes signature{0xFF, 0x4F, 0xFF, 0x51}; // the other formats are the image-file fuzzer's
    if (size < signature.size() || !std::equal(signature.begin(), signature.end(), content.begin()))
        return 0;
    const auto path = GetFolder().Write("in.jp2", content);
    const auto budget = GetBudget(path, content);
    const auto before = numAllocatedBytes.load();
    mostAllocatedBytes = before;
    Read(path);
    REQUIRE(static_cast<double>(mostAllocatedBytes.load() - before) <= budget.peakBytes);
    return 0;
}
