#include "FileIO/FileIoError.h"
#include "FileIO/ImageFileReader.h"
#include "FileIO/ImageFileWriter.h"
#include "FileIO/JumpPoint.h"
#include "FileIO/PngHandlers.h"
#include "Support/ColourTableBmp.h"
#include "Support/TerminatedPassesJpeg2000.h"
#include "Support/TestImages.h"

#include <boost/crc.hpp>
#include <zlib.h>

using namespace Velnor;
using namespace Velnor::FileIO;

namespace
{

int GetRampLevel(int x, int y)
{
    return 4 * x + 5 * y;
}

GreyImage Load(const std::string& fileName)
{
    const CImageFileReader reader(fileName);
    GreyImage image(std::max(reader.GetWidth(), 1), std::max(reader.GetHeight(), 1));
    reader.Read(MakeView(image));
    return image;
}

int GetLargestDifference(const GreyImage& a, const GreyImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (std::size_t i = 0; i < GetNumPixels(a); ++i)
        largest = std::max(largest, std::abs(a.data()[i] - b.data()[i]));
    return largest;
}

/// Of a big-endian field.
std::uint32_t GetNumber(const Bytes& bytes, std::ptrdiff_t position, int numBytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = value << 8 | bytes[static_cast<std::size_t>(position + i)];
    return value;
}

void SetNumber(Bytes& bytes, std::ptrdiff_t position, int numBytes, std::uint32_t value)
{
    for (int i = numBytes - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(position + i)] = static_cast<unsigned char>(value);
}

void AppendNumber(Bytes& bytes, std::uint32_t value, int numBytes)
{
    bytes.resize(bytes.size() + static_cast<std::size_t>(numBytes));
    SetNumber(bytes, static_cast<std::ptrdiff_t>(bytes.size()) - numBytes, numBytes, value);
}

/// A fixture that is changed before it is read.
class CFile
{
public:
    explicit CFile(const std::string& fixture) : name_(fixture), bytes_(ReadBytes(Fixture(fixture))) {}
    CFile(std::string name, const std::string& content) : name_(std::move(name)), bytes_(ToBytes(content)) {}

    CFile Named(const std::string& name) const { return {name, std::string(bytes_.begin(), bytes_.end())}; }
    CFile CutBy(std::size_t count) const { return {name_, std::string(bytes_.begin(), bytes_.end() - count)}; }
    CFile CutTo(std::size_t size) const { return CutBy(bytes_.size() - size); }

    /// Overwrites bytes, counted from the first place where `anchor` stands.
    CFile Set(const Bytes& anchor, int offset, const Bytes& bytes) const
    {
        CFile changed = *this;
        std::copy(bytes.begin(), bytes.end(), changed.Find(anchor) + offset);
        return changed;
    }

    CFile Set(int offset, const Bytes& bytes) const { return Set({}, offset, bytes); }

    /// Puts bytes in before the first place where `anchor` stands, again and again.
    CFile Insert(const Bytes& anchor, const Bytes& bytes, int times = 1) const
    {
        CFile changed = *this;
        for (int i = 0; i < times; ++i)
            changed.bytes_.insert(changed.Find(anchor), bytes.begin(), bytes.end());
        return changed;
    }

    /// Repeats what lies between two anchors.
    CFile Repeat(const Bytes& from, const Bytes& to, int times) const
    {
        CFile changed = *this;
        const auto first = changed.Find(from);
        const Bytes piece(first, std::search(first + 1, changed.bytes_.end(), to.begin(), to.end()));
        for (int i = 0; i < times; ++i)
            changed.bytes_.insert(changed.Find(from), piece.begin(), piece.end());
        return changed;
    }

    /// Moves the segments after the size marker of a JPEG 2000 code stream, bare or in a JP2 file, into a segment of
    /// a marker that OpenJPEG does not know, and shows in their place a style of one resolution and one layer.
    /// OpenJPEG reads the hidden segments, walking two bytes at a time from the unknown marker's length, and passes
    /// over the style shown, in a comment that they end with. `isOdd` puts them an odd number of bytes into the walk,
    /// behind a quantisation of odd length that brings OpenJPEG's steps to them.
    CFile HideMainHeader(bool isOdd) const
    {
        const Bytes shown{0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1, 0xFF, 0x5C, 0, 4, 0x40, 0x40};
        constexpr std::uint32_t kTilePart = 0xFF90;
        CFile changed = *this;
        auto& bytes = changed.bytes_;
        const auto codeStream = changed.Find({0xFF, 0x4F, 0xFF, 0x51}) - bytes.begin();
        const auto start = codeStream + 4 + GetNumber(bytes, codeStream + 4, 2);
        auto end = start;
        while (GetNumber(bytes, end, 2) != kTilePart)
            end += 2 + GetNumber(bytes, end + 2, 2);

        Bytes hidden = isOdd ? Bytes{0xFF, 0x5C, 0, 5, 0x40, 0x40, 0x48} : Bytes{};
        hidden.insert(hidden.end(), bytes.begin() + start, bytes.begin() + end);
        AppendNumber(hidden, 0xFF64, 2);
        AppendNumber(hidden, static_cast<std::uint32_t>(2 + shown.size()), 2);
        Bytes segment;
        AppendNumber(segment, 0xFF6F, 2);
        AppendNumber(segment, static_cast<std::uint32_t>(2 + hidden.size()), 2);
        segment.insert(segment.end(), hidden.begin(), hidden.end());
        segment.insert(segment.end(), shown.begin(), shown.end());
        bytes.erase(bytes.begin() + start, bytes.begin() + end);
        bytes.insert(bytes.begin() + start, segment.begin(), segment.end());
        // The code stream's box, if it has a length.
        if (codeStream >= 8 && GetNumber(bytes, codeStream - 8, 4) != 0)
            SetNumber(bytes, codeStream - 8, 4,
                      GetNumber(bytes, codeStream - 8, 4) + static_cast<std::uint32_t>(segment.size() - (end - start)));
        return changed;
    }

    /// Puts bytes at the end of the first tile-part header of a bare JPEG 2000 code stream.
    CFile InsertInFirstTilePart(const Bytes& more) const
    {
        CFile changed = *this;
        auto& bytes = changed.bytes_;
        const auto partLength = changed.Find({0xFF, 0x90}) - bytes.begin() + 6;
        SetNumber(bytes, partLength, 4, GetNumber(bytes, partLength, 4) + static_cast<std::uint32_t>(more.size()));
        bytes.insert(changed.Find({0xFF, 0x93}), more.begin(), more.end());
        return changed;
    }

    /// The first marker segment of a code stream with this marker, or box of a JP2 file of this type, whole.
    Bytes GetSegment(const Bytes& marker) const
    {
        const auto at = std::search(bytes_.begin(), bytes_.end(), marker.begin(), marker.end()) - bytes_.begin();
        return {bytes_.begin() + at, bytes_.begin() + at + 2 + GetNumber(bytes_, at + 2, 2)};
    }
    Bytes GetBox(const std::string& type) const
    {
        const auto at = FindBox(type);
        return {bytes_.begin() + at, bytes_.begin() + at + GetNumber(bytes_, at, 4)};
    }

    /// Puts boxes in the place of the first of this type, making the header box around it, if any, fit them.
    CFile ReplaceBox(const std::string& type, const Bytes& boxes) const
    {
        CFile changed = *this;
        auto& bytes = changed.bytes_;
        const auto at = FindBox(type);
        const auto length = GetNumber(bytes, at, 4);
        bytes.erase(bytes.begin() + at, bytes.begin() + at + length);
        bytes.insert(bytes.begin() + at, boxes.begin(), boxes.end());
        const auto header = FindBox("jp2h");
        if (header < at && at < header + GetNumber(bytes, header, 4))
            SetNumber(bytes, header, 4,
                      GetNumber(bytes, header, 4) + static_cast<std::uint32_t>(boxes.size()) - length);
        return changed;
    }

    GreyImage Read() const { return Load(CTemporaryFolder().Write(name_, bytes_)); }

private:
    Bytes::iterator Find(const Bytes& anchor)
    {
        return std::search(bytes_.begin(), bytes_.end(), anchor.begin(), anchor.end());
    }

    /// Where the box starts, its length before its type.
    std::ptrdiff_t FindBox(const std::string& type) const
    {
        return std::search(bytes_.begin(), bytes_.end(), type.begin(), type.end()) - bytes_.begin() - 4;
    }

    std::string name_;
    Bytes bytes_;
};

Bytes MakeSegment(std::uint32_t marker, const Bytes& body)
{
    Bytes segment;
    AppendNumber(segment, marker, 2);
    AppendNumber(segment, static_cast<std::uint32_t>(body.size() + 2), 2);
    segment.insert(segment.end(), body.begin(), body.end());
    return segment;
}

Bytes Join(std::initializer_list<Bytes> pieces)
{
    Bytes joined;
    for (const auto& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

Bytes MakeBox(const std::string& type, const Bytes& content)
{
    Bytes box;
    AppendNumber(box, static_cast<std::uint32_t>(content.size() + 8), 4);
    box.insert(box.end(), type.begin(), type.end());
    box.insert(box.end(), content.begin(), content.end());
    return box;
}

/// A grey code stream in tiles of one sample, each in one resolution and a part with an empty packet, as Pillow
/// writes them with a tile size of 1 by 1.
CFile MakeTilesOfOneSample(int side)
{
    const auto width = static_cast<std::uint32_t>(side);
    Bytes stream{0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0};
    for (const std::uint32_t field : {width, width, 0U, 0U, 1U, 1U, 0U, 0U})
        AppendNumber(stream, field, 4);
    stream.insert(stream.end(), {0, 1, 7, 1, 1});
    const Bytes header = MakeSegment(0xFF52, {0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), {0xFF, 0x5C, 0, 4, 0x40, 0x40});
    for (std::uint32_t tile = 0; tile < width * width; ++tile)
    {
        stream.insert(stream.end(), {0xFF, 0x90, 0, 10});
        AppendNumber(stream, tile, 2);
        AppendNumber(stream, 15, 4);
        stream.insert(stream.end(), {0, 1, 0xFF, 0x93, 0});
    }
    stream.insert(stream.end(), {0xFF, 0xD9});
    return {"eye.jp2", std::string(stream.begin(), stream.end())};
}

struct SRefusal
{
    const char* what;
    CFile file;
    const char* error;
};

void ExpectRefused(const std::vector<SRefusal>& cases)
{
    for (const auto& test : cases)
        EXPECT_ERROR(CFileIoError, test.error, test.file.Read()) << test.what;
}

} // namespace

TEST(Reading, GivesThePixelsThatOtherProgramsWrote)
{
    const auto ramp = PaintImage(33, 17, GetRampLevel);
    for (const char* name :
         {"ramp.pgm", "text.pgm", "grey-as-rgb.pgm", "grey-as-rgb-text.pgm", "pgx.pgm", "ramp.png", "interlaced.png",
          "magick-palette.png", "pillow-palette.png", "ramp.bmp", "ramp-v5.bmp", "ppmtobmp.bmp", "ppmtobmp-os2.bmp"})
        EXPECT_EQ(GetLargestDifference(Load(Fixture(name)), ramp), 0) << name;
    for (const char* name :
         {"ramp.jp2", "grey-as-rgb.jp2", "tiled-code-stream.jp2", "tile-parts-code-stream.jp2", "blocks-16-layers.jp2",
          "one-resolution.jp2", "pillow.jp2", "magick.jp2", "styles.jp2", "changed-progression.jp2",
          "guard-bits-and-region.jp2", "high-throughput-tiles.jp2", "high-throughput-grok.jp2"})
        EXPECT_EQ(GetLargestDifference(Load(Fixture(name)), ramp), 0) << name;
    for (const char* name : {"ramp.jpg", "progressive.jpg", "arithmetic-progressive.jpg"})
        EXPECT_LE(GetLargestDifference(Load(Fixture(name)), ramp), 1) << name;

    // Lossy, signed, or of fewer grey levels: against OpenJPEG's and netpbm's own reading of them; and noise, against
    // itself.
    const std::pair<const char*, const char*> readings[] = {
        {"pamdepth-15.pgm", "pamdepth-15-read.pgm"},
        {"noise-bypass.jp2", "noise.pgm"},
        {"noise-styles.jp2", "noise.pgm"},
        {"irreversible.jp2", "irreversible.pgm"},
        {"pillow-irreversible-code-stream.jp2", "pillow-irreversible.pgm"},
        {"signed.jp2", "signed-pgx.pgm"}};
    for (const auto& [name, reading] : readings)
        EXPECT_EQ(GetLargestDifference(Load(Fixture(name)), Load(Fixture(reading))), 0) << name;
}

TEST(Reading, GivesTheIsoSizeInTheSmallestTilesPrecinctsAndCodeBlocksOfOtherPrograms)
{
    const auto steps = PaintImage(640, 480, [](int x, int y) { return 64 + x / 16 + y / 12 * 2; });
    for (const char* name : {"640-pillow-tiles-16.jp2", "640-pillow-tiles-32.jp2", "640-pillow-precincts-16.jp2",
                             "640-pillow-precincts-32.jp2", "640-pillow-blocks-4x4.jp2", "640-pillow-blocks-4x8.jp2",
                             "640-tiles-16.jp2", "640-precincts-32.jp2"})
        EXPECT_EQ(GetLargestDifference(Load(Fixture(name)), steps), 0) << name;
}

TEST(Reading, SignedSamplesKeepTheirBits)
{
    EXPECT_EQ(PixelsOf(CFile("a.pgm", "PG ML -8 2 1\n\x7F\xFF").Read()), (Bytes{127, 255}));
    EXPECT_EQ(Load(Fixture("signed.jp2"))(32, 16), 208); // the sample -48
}

TEST(Reading, TheExtensionChoosesTheReaderAndTheContentTheFormat)
{
    for (const char* name : {"eye.JP2", "eye.pmn", "eye.jpeg"})
        EXPECT_EQ(PixelsOf(CFile(name, "P2 #note\n2 1 255 3 9").Read()), (Bytes{3, 9})) << name;

    const CTemporaryFolder folder;
    for (const auto& name : {folder.Write("eye.pnm", {}), folder.Write("eye", {}), folder.Name("missing.png")})
    {
        EXPECT_FALSE(CImageFileReader(name).IsValid());
        EXPECT_ERROR(CFileIoError, "Either no codec or image does not exist for:" + name, Load(name));
    }
    EXPECT_EQ(CImageFileReader(Fixture("colour.jp2")).GetChannels(), 3);
}

TEST(Reading, AViewOfAnotherSizeLeavesTheReaderUsable)
{
    for (const char* name : {"ramp.png", "ramp.bmp", "ramp.pgm"})
    {
        const CImageFileReader reader(Fixture(name));
        EXPECT_THROW(reader.Read(MakeView(GreyImage(32, 17))), CFileIoError) << name;
        EXPECT_NO_THROW(reader.Read(MakeView(GreyImage(33, 17)))) << name;
    }
}

TEST(Png, ComposesTransparencyAndGivesTheIndicesOfAColourPalette)
{
    // The background, and what it is composed with, stay when text, a profile and the like are passed over.
    const std::pair<const char*, int> cases[] = {
        {"transparent-on-white.png", 255}, {"unused-chunks.png", 255}, {"transparent-palette.png", 0}};
    for (const auto& test : cases)
    {
        const auto level = [&](int x, int y) { return GetRampLevel(x, y) == 100 ? test.second : GetRampLevel(x, y); };
        EXPECT_EQ(PixelsOf(Load(Fixture(test.first))), PixelsOf(PaintImage(33, 17, level))) << test.first;
    }

    const auto indices = Load(Fixture("colour-palette.png"));
    EXPECT_EQ(indices(5, 0), indices(0, 4));
    EXPECT_NE(indices(5, 0), indices(4, 0));
}

TEST(Png, Refusals)
{
    const CFile png("ramp.png");
    ExpectRefused({
        {"another format", CFile("ramp.jpg").Named("eye.png"), "File is not a valid PNG"},
        {"cut in the header", CFile("cut.png"), "Error reading header"},
        {"cut in the pixels", png.CutTo(60), "Error reading image data"},
        {"16 bits", CFile("deep.png"), "Only 8bpp images supported"},
        {"colour", CFile("colour.png"), "Only single channel images supported"},
        {"colour with transparency", CFile("transparent-colour.png"), "Image is not grayscale"},
        {"65536 by 65536", png.Set(16, {0, 1, 0, 0, 0, 1, 0, 0, 8, 0, 0, 0, 0, 0x49, 0xEF, 0x6F, 0x3F}), "too large"},
    });
}

namespace
{

void AppendBigEndian(Bytes& bytes, std::uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(word >> shift));
}

void AppendChunk(Bytes& png, const char* name, const Bytes& body)
{
    AppendBigEndian(png, static_cast<std::uint32_t>(body.size()));
    const auto start = png.size();
    png.insert(png.end(), name, name + 4);
    png.insert(png.end(), body.begin(), body.end());
    boost::crc_32_type checksum;
    checksum.process_bytes(&png[start], png.size() - start);
    AppendBigEndian(png, checksum());
}

/// A grey image of 8 bits, whose image data follow `chunks`.
Bytes MakePng(std::uint32_t width, std::uint32_t height, const Bytes& chunks, const Bytes& imageData)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    png.insert(png.end(), chunks.begin(), chunks.end());
    AppendChunk(png, "IDAT", imageData);
    AppendChunk(png, "IEND", {});
    return png;
}

/// A pixel of level 7, whose zlib stream holds `blocks` before its one stored block, behind `chunks`.
Bytes MakeOnePixelPng(const Bytes& chunks, const Bytes& blocks)
{
    Bytes stream{0x78, 0x01};
    stream.insert(stream.end(), blocks.begin(), blocks.end());
    stream.insert(stream.end(), {0x01, 2, 0, 0xFD, 0xFF, 0, 7, 0, 9, 0, 8}); // the row, and its Adler-32
    return MakePng(1, 1, chunks, stream);
}

Bytes Repeat(const Bytes& piece, int times)
{
    Bytes bytes;
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

/// libpng's writer, whose errors end the calls in progress.
struct SPngEncoder
{
    SPngEncoder() = default;
    SPngEncoder(const SPngEncoder&) = delete;
    SPngEncoder& operator=(const SPngEncoder&) = delete;
    ~SPngEncoder() { png_destroy_write_struct(&png, &info); }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png_create_info_struct(png);
};

/// A zlib stream of one block in fixed codes, each byte a literal.
Bytes DeflateInFixedCodes(const Bytes& bytes)
{
    Bytes stream{0x78, 0x01};
    std::uint32_t bits = 0;
    int numBits = 0;
    const auto put = [&](std::uint32_t code, int length) { // the code's highest bit first
        for (int bit = length - 1; bit >= 0; --bit, ++numBits)
            bits |= (code >> bit & 1) << numBits;
        for (; numBits >= 8; numBits -= 8, bits >>= 8)
            stream.push_back(static_cast<unsigned char>(bits));
    };
    put(0b110, 3); // final, and fixed codes: the fields go lowest bit first
    for (const unsigned char byte : bytes)
        byte < 144 ? put(0x30 + byte, 8) : put(0x190 + byte - 144, 9);
    put(0, 7 + 7); // the end of the block, and to the next byte
    AppendBigEndian(stream, adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
    return stream;
}

/// A zlib stream of one block in fixed codes: two zeros, then `numMatches` matches of 258 zeros at distance 1, each of
/// 13 bits, whose inflation costs far more than their bytes.
Bytes DeflateZerosInMatches(int numMatches)
{
    Bytes stream{0x78, 0x01};
    std::uint64_t bits = 0;
    int numBits = 0;
    const auto put = [&](std::uint32_t code, int length) { // the code's highest bit first
        for (int bit = length - 1; bit >= 0; --bit, ++numBits)
            bits |= std::uint64_t{code >> bit & 1} << numBits;
        for (; numBits >= 8; numBits -= 8, bits >>= 8)
            stream.push_back(static_cast<unsigned char>(bits));
    };
    put(0b110, 3); // final, and fixed codes
    put(0x30, 8);  // the literal 0, twice
    put(0x30, 8);
    for (int i = 0; i < numMatches; ++i)
        put(0b1100010100000, 13); // length 258, distance 1
    put(0, 7 + 7);                // the end of the block, and to the next byte
    // The Adler-32 of zeros: 1, and their number for the sum of sums.
    constexpr std::uint32_t kAdlerBase = 65521;
    AppendBigEndian(stream, (2 + 258 * static_cast<std::uint32_t>(numMatches)) % kAdlerBase << 16 | 1);
    return stream;
}

struct SPngCoding
{
    int level;
    bool isInterlaced;
    int strategy = Z_DEFAULT_STRATEGY;
    int numRowsBetweenFlushes = 0; ///< 0 for none
    std::size_t bufferSize = 0;    ///< of the compressed data, and so of the image data chunks; 0 for libpng's
};

/// As libpng writes it.
Bytes EncodePng(const GreyImage& image, const SPngCoding& coding)
{
    const SPngEncoder encoder;
    Bytes png;
    const auto append = [](png_structp state, png_bytep data, std::size_t size) {
        auto& bytes = *static_cast<Bytes*>(png_get_io_ptr(state));
        bytes.insert(bytes.end(), data, data + size);
    };
    EXPECT_TRUE(RunWithJumpPoint(png_jmpbuf(encoder.png), [&] {
        png_set_write_fn(encoder.png, &png, append, [](png_structp) {});
        png_set_IHDR(encoder.png, encoder.info, image.width(), image.height(), 8, PNG_COLOR_TYPE_GRAY,
                     coding.isInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(encoder.png, coding.level);
        png_set_compression_strategy(encoder.png, coding.strategy);
        if (coding.bufferSize > 0)
            png_set_compression_buffer_size(encoder.png, coding.bufferSize);
        png_set_flush(encoder.png, coding.numRowsBetweenFlushes);
        png_write_info(encoder.png, encoder.info);
        for (int pass = png_set_interlace_handling(encoder.png); pass > 0; --pass)
            for (int y = 0; y < image.height(); ++y)
                png_write_row(encoder.png, image[y]);
        png_write_end(encoder.png, encoder.info);
    }));
    return png;
}

} // namespace

// libpng reads and checks every chunk before the pixels, also those that nothing uses; a file that holds more than its
// image may take the time to read is refused, whatever it declares.
TEST(Png, ReadsNoFurtherThanItsImageMayTakeTheTimeTo)
{
    const auto ramp = ReadBytes(Fixture("ramp.png"));
    constexpr std::ptrdiff_t kHeaderEnd = 33; // the signature, then the header chunk
    const auto behindAChunk = [&](std::uint32_t numBytes, bool isWhole) {
        Bytes file(ramp.begin(), ramp.begin() + kHeaderEnd);
        AppendBigEndian(file, numBytes);
        file.insert(file.end(), {'j', 'u', 'N', 'k'});
        if (!isWhole)
            return file;
        file.resize(file.size() + numBytes);
        boost::crc_32_type checksum;
        checksum.process_bytes(&file[kHeaderEnd + 4], numBytes + 4);
        AppendBigEndian(file, checksum());
        file.insert(file.end(), ramp.begin() + kHeaderEnd, ramp.end());
        return file;
    };
    const CTemporaryFolder folder;
    EXPECT_EQ(GetLargestDifference(Load(folder.Write("64-mib.png", behindAChunk(64 << 20, true))),
                                   PaintImage(33, 17, GetRampLevel)),
              0);

    // 2 GB of a chunk, on little room: the reading stops at about 160 MB.
    const auto name = folder.Write("2-gb.png", behindAChunk(INT32_MAX, false));
    std::filesystem::resize_file(name, kHeaderEnd + 8 + std::uintmax_t{INT32_MAX} + 4);
    EXPECT_ERROR(CFileIoError, "holds more than an honest file of its size can need", Load(name));
}

TEST(Png, ReadsWhatHonestEncodersWrite)
{
    // Sent with each row, or each row of each pass, a flush adds the most to small rows, at level 0 ten bytes, and
    // when the chunks are as small as libpng makes them, 35.
    const struct
    {
        const char* what;
        GreyImage image;
        SPngCoding coding;
    } cases[] = {
        {"one pixel, stored", MakeFlatImage(1, 1, 9), {0, false}},
        {"one pixel, interlaced, flushed", MakeFlatImage(1, 1, 9), {9, true, Z_DEFAULT_STRATEGY, 1}},
        {"one pixel a row, stored, flushed, in chunks of 16 bytes",
         ToImage(Synthetic::MakeNoise(1, 3000, 1)),
         {0, false, Z_DEFAULT_STRATEGY, 1, 16}},
        {"seven pixels a row, interlaced, stored, flushed",
         ToImage(Synthetic::MakeNoise(7, 1000, 2)),
         {0, true, Z_DEFAULT_STRATEGY, 1}},
        {"twelve pixels a row, stored, flushed, in chunks of 6 bytes",
         ToImage(Synthetic::MakeNoise(12, 300, 5)),
         {0, false, Z_DEFAULT_STRATEGY, 1, 6}},
        {"four pixels a row, flushed, in chunks of 6 bytes",
         ToImage(Synthetic::MakeNoise(4, 300, 6)),
         {8, false, Z_DEFAULT_STRATEGY, 1, 6}},
        {"noise, stored in chunks of 64 bytes",
         ToImage(Synthetic::MakeNoise(640, 480, 3)),
         {0, false, Z_DEFAULT_STRATEGY, 0, 64}},
    };
    const CTemporaryFolder folder;
    for (const auto& test : cases)
        EXPECT_EQ(GetLargestDifference(Load(folder.Write("eye.png", EncodePng(test.image, test.coding))), test.image),
                  0)
            << test.what;

    // The simplest deflaters give every byte a literal of the fixed codes, and those from 144 on take 9 bits.
    auto bright = ToImage(Synthetic::MakeNoise(4096, 16, 4));
    std::transform(bright.begin(), bright.end(), bright.begin(), [](int level) { return 144 + level % 112; });
    Bytes rows;
    for (int y = 0; y < bright.height(); ++y)
    {
        rows.push_back(0); // no filter
        rows.insert(rows.end(), bright[y], bright[y] + bright.width());
    }
    const auto png = MakePng(bright.width(), bright.height(), {}, DeflateInFixedCodes(rows));
    EXPECT_EQ(GetLargestDifference(Load(folder.Write("eye.png", png)), bright), 0);
}

// Each empty dynamic block makes zlib build its code tables, which costs 1.1 us for 11.5 bytes: more image data than
// an honest encoder writes for an image is refused before it is inflated. Every chunk costs libpng a good deal more
// than its bytes, most when it repeats one that libpng knows, and of which it warns.
TEST(Png, RefusesWhatZlibAndLibpngWouldTakeLongerForThanAnHonestFile)
{
    // Two empty dynamic blocks: HLIT 257, HDIST 1 and 18 code-length codes; 256 zeros by code 18, then the end of
    // block and a distance, of lengths 1 and 0; then the end of the block.
    const Bytes twoEmptyBlocks{0x04, 0xC0, 0x81, 0x08, 0x00, 0x00, 0x00, 0x00, 0x20, 0x7F, 0xEB, 0x43,
                               0x00, 0x1C, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF2, 0xB7, 0x3E};
    Bytes emptyImageData;
    AppendChunk(emptyImageData, "IDAT", {});
    Bytes repeatedTransparency;
    AppendChunk(repeatedTransparency, "tRNS", {0, 0});
    const CTemporaryFolder folder;
    for (const auto& png :
         {MakeOnePixelPng({}, Repeat(twoEmptyBlocks, 40)), MakeOnePixelPng(Repeat(emptyImageData, 50'000), {}),
          MakeOnePixelPng(Repeat(repeatedTransparency, 50'000), {})})
        EXPECT_EQ(PixelsOf(Load(folder.Write("eye.png", png))), (Bytes{7}));

    const char* const tooLong = "holds more than an honest file of its size can need";
    for (const auto& png :
         {MakeOnePixelPng({}, Repeat(twoEmptyBlocks, 10'000)), MakeOnePixelPng(Repeat(emptyImageData, 5'000'000), {}),
          MakeOnePixelPng(Repeat(repeatedTransparency, 5'000'000), {})})
        EXPECT_ERROR(CFileIoError, tooLong, Load(folder.Write("eye.png", png)));

    // libpng inflates image data after the last row to the stream's end, and zlib ends it within a few bytes. Matches
    // there cost 285 ns a byte: 18 MB of them behind 4096 by 4096 pixels took 5.1 s, where the count takes 100 ns.
    // The rows of 256 by 256 zeros, and their filter bytes, take 255 matches; the data may be 84 KB long.
    EXPECT_EQ(PixelsOf(Load(folder.Write("eye.png", MakePng(256, 256, {}, DeflateZerosInMatches(255))))),
              PixelsOf(MakeFlatImage(256, 256, 0)));
    EXPECT_ERROR(CFileIoError, tooLong,
                 Load(folder.Write("eye.png", MakePng(256, 256, {}, DeflateZerosInMatches(40'000)))));
}

TEST(Bmp, ReadsTopDownRowsAndIndicesWithoutAColourCount)
{
    const CFile bmp("ramp.bmp");
    EXPECT_EQ(PixelsOf(bmp.Set(22, {0xEF, 0xFF, 0xFF, 0xFF}).Read()),
              PixelsOf(PaintImage(33, 17, [](int x, int y) { return GetRampLevel(x, 16 - y); })));

    // No room for a table between the header and the pixels.
    const Bytes coreHeader{26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0, 7, 8, 0, 0, 5, 6, 0, 0};
    EXPECT_EQ(PixelsOf(bmp.Set(10, coreHeader).Read()), (Bytes{5, 6, 7, 8}));

    // A table with a colour in it: the indices are the ones that its grey table would have named.
    const CFile netpbm("ppmtobmp.bmp");
    const auto indices = netpbm.Set(54 + 4 * 255, {1, 2, 3}).Read();
    const auto table = ReadBytes(Fixture("ppmtobmp.bmp"));
    EXPECT_EQ(PixelsOf(PaintImage(33, 17, [&](int x, int y) { return table[54 + 4 * indices(x, y)]; })),
              PixelsOf(PaintImage(33, 17, GetRampLevel)));
}

TEST(Bmp, ReadsOnlyTheColoursThatAPixelCanName)
{
    const CTemporaryFolder folder;
    for (const std::uint32_t numColours : {300u, (1u << 30) - 16}) // the second a file of 4 GB
    {
        WriteColourTableBmp(folder.Name("table.bmp"), numColours, 44);
        EXPECT_EQ(PixelsOf(Load(folder.Name("table.bmp"))), (Bytes{1, 2, 3, 4})) << numColours;
    }
}

TEST(Bmp, Refusals)
{
    const CFile bmp("ramp.bmp");
    ExpectRefused({
        {"signature", bmp.Set(1, {'A'}), "is not a valid BMP file"},
        {"header of 16 bytes", bmp.Set(14, {16}), "Unknown DIB Header type"},
        {"header of 64 bytes", bmp.Set(14, {64}), "BITMAPCOREHEADER2"},
        {"two planes", bmp.Set(26, {2}), "no. planes not 1"},
        {"24 bits per pixel", bmp.Set(28, {24}), "Only 8bpp image currently supported"},
        {"run-length coded", CFile("run-length.bmp"), "Only uncompressed bitmaps supported"},
        {"width 0", bmp.Set(18, {0}), "Invalid size"},
        {"the most negative height", bmp.Set(22, {0, 0, 0, 0x80}), "too large"},
        {"a colour in the table", bmp.Set(54, {1, 2, 3}), "Non-grayscale image reading not supported"},
        {"more colours than bytes", bmp.Set(46, {0xFF, 0xFF, 0xFF, 0xFF}).CutTo(200), "while reading header"},
        {"pixels inside the table", bmp.Set(10, {60, 0}), "Colour table ends after start of pixel data"},
        {"an index beyond the table", bmp.Set(46, {16, 0}), "std::exception caught while reading image data"},
        {"cut in the pixels", bmp.CutBy(10), "ios_base::failure exception caught while reading image data"},
    });
}

TEST(PnmAndPgx, Refusals)
{
    ExpectRefused({
        {"another format", CFile("ramp.png").Named("eye.jpg"), "Jasper does not support file format for image"},
        {"colour", CFile("colour.pgm"), "Only single channel images supported"},
        {"16 bits", CFile("deep.pgm"), "Only 8bpp images supported"},
        {"cut", CFile("ramp.pgm").CutBy(1), "Unable to decode image"},
        {"cut text", CFile("text.pgm").CutBy(20), "Unable to decode image"},
        {"more blanks than a sample needs",
         {"a.pgm", "P2 1 1 9 " + std::string(9, ' ') + "7"},
         "Unable to decode image"},
        {"above its maximum", {"a.pgm", "P2 1 1 9 10"}, "Unable to decode image"},
        {"width 0", {"a.pgm", "P5 0 1 255 "}, "Invalid size"},
        {"one pixel too many", {"a.pgm", "P5 67108865 1 255 "}, "too large"},
        {"a width beyond int", {"a.pgm", "P5 4294967297 1 255 x"}, "Unable to decode image"},
        {"2^31 - 1 by 2^31 - 1, in colour", {"a.pgm", "P6 2147483647 2147483647 255 "}, "too large"},
        {"the same as text", {"a.pgm", "P3 2147483647 2147483647 255 "}, "too large"},
        {"cut PGX", CFile("pgx.pgm").CutBy(1), "Unable to decode image"},
        {"deep PGX", {"a.pgm", "PG ML + 12 1 1\nab"}, "Only 8bpp images supported"},
    });
}

TEST(Pnm, ReadsLargeFilesOfEveryKindAsTheyCome)
{
    // Larger than the blocks in which a file is read, so that numbers, comments and rows cross their ends.
    const auto noise = ToImage(Synthetic::MakeNoise(300, 250, 3));
    for (const auto& [signature, numComponents] : {std::pair("P2", 1), {"P3", 3}, {"P5", 1}, {"P6", 3}})
    {
        const bool isText = signature[1] <= '3';
        std::string file = std::string(signature) + "\n# by hand\n300 250\n255\n";
        for (std::size_t i = 0; i < GetNumPixels(noise); ++i)
            for (int component = 0; component < numComponents; ++component)
            {
                const auto sample = std::to_string(noise.data()[i]);
                if (!isText)
                    file += static_cast<char>(noise.data()[i]);
                else if (i % 1000 == 999)
                    file += sample + "\n#c\n"; // seven bytes a sample, and a comment, stay within eight
                else
                    file += sample + std::string(7 - sample.size(), ' ');
            }
        EXPECT_EQ(GetLargestDifference(CFile("eye.pgm", file).Read(), noise), 0) << signature;
    }
}

TEST(Pnm, ScalesASmallerMaximumAsOtherProgramsDo)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"P2 4 1 2 0 1 2 1", {0, 128, 255, 128}},     // halves go up
        {"P2 4 1 254 0 127 254 1", {0, 128, 255, 1}}, // as close to 255 as a maximum can be
        {"P2 2 1 1 1 0", {255, 0}},                   // black and white
        {"P5 2 1 15 \x0F\x01", {255, 17}},
        {"P3 2 1 15 15 15 15 1 1 1", {255, 17}}, // grey as colour
    };
    for (const auto& [file, pixels] : cases)
        EXPECT_EQ(PixelsOf(CFile("eye.pgm", file).Read()), pixels) << file;
}

TEST(Jpeg, Refusals)
{
    const CFile jpeg("ramp.jpg");
    const Bytes frame{0xFF, 0xC0};
    const Bytes scan{0xFF, 0xDA};
    const CFile oneScan("one-scan.jpg"); // progressive, and its scan may legally be sent again and again
    EXPECT_NO_THROW(oneScan.Repeat(scan, {0xFF, 0xD9}, 5).Read());
    ExpectRefused({
        {"colour", CFile("colour.jpg"), "Only single channel images supported"},
        {"four inks", CFile("cmyk.jpg"), "Unexpected colour space"},
        {"12 bits", jpeg.Set(frame, 4, {12}), "Only 8bpp images supported"},
        {"60000 by 60000", jpeg.Set(frame, 5, {0xEA, 0x60, 0xEA, 0x60}), "too large"},
        {"height 0, to be given after the first scan", jpeg.Set(frame, 5, {0, 0}), "Unable to decode image"},
        {"cut in the header", jpeg.CutTo(30), "Unable to decode image"},
        {"cut in the pixels", CFile("cut.jpg"), "Unable to decode image"},
        {"a marker among the pixels", jpeg.Set(scan, 30, {0xFF, 0xD3}), "Unable to decode image"},
        {"endless scans", oneScan.Repeat(scan, {0xFF, 0xD9}, 200), "Unable to decode image"},
    });
}

TEST(Jpeg, FollowsTheSegmentsBeforeTheFrameAsFarAsAnHonestFileHasThem)
{
    const CFile jpeg("ramp.jpg");
    const Bytes tables{0xFF, 0xDB};
    Bytes largeApplicationData{0xFF, 0xE1, 0xFF, 0xFF}; // of 64 KiB, and twice: beyond the first block of the file
    largeApplicationData.resize(2 + 0xFFFF);
    EXPECT_LE(
        GetLargestDifference(jpeg.Insert(tables, largeApplicationData, 2).Read(), PaintImage(33, 17, GetRampLevel)), 1);

    Bytes largeTable{0xFF, 0xDB, 0xFF, 0xFF};
    largeTable.resize(2 + 0xFFFF);
    const char* const tooMuch = "holds more before its frame header than an honest file";
    ExpectRefused({
        {"5000 comments", jpeg.Insert(tables, {0xFF, 0xFE, 0, 2}, 5000), tooMuch},
        {"5000 bytes that fill before a marker", jpeg.Insert(tables, {0xFF}, 5000), tooMuch},
        {"more than a megabyte of tables", jpeg.Insert(tables, largeTable, 17), tooMuch},
    });
}

TEST(Jpeg, CountsArithmeticScansAsTheyCost)
{
    // Of 1024 by 1024 pixels, 16384 blocks, in two scans that may legally be sent again and again. When arithmetic
    // coded, a scan of all coefficients but the first may cost 107 ms for the decisions that it may take, so the
    // file may be sent only once; with Huffman's codes, its bytes bound its cost.
    const Bytes scan{0xFF, 0xDA};
    const Bytes end{0xFF, 0xD9};
    EXPECT_NO_THROW(CFile("arithmetic-scans.jpg").Read());
    EXPECT_NO_THROW(CFile("huffman-scans.jpg").Repeat(scan, end, 30).Read());
    EXPECT_ERROR(CFileIoError, "claims more than an honest file of its size costs",
                 CFile("arithmetic-scans.jpg").Repeat(scan, end, 30).Read());
}

TEST(Jpeg2000, Refusals)
{
    const CFile jp2("ramp.jp2");
    const CFile tiled("tiled-code-stream.jp2");
    const Bytes size{0xFF, 0x51};
    const Bytes large{0, 0, 0x10, 0, 0, 0, 0x10, 0}; // 4096 by 4096
    ExpectRefused({
        {"colour", CFile("colour.jp2"), "Only single channel images supported"},
        {"16 bits", CFile("deep.jp2"), "Only 8bpp images supported"},
        {"cut in the boxes", jp2.CutTo(50), "Unable to decode image"},
        {"cut in the pixels", jp2.CutBy(20), "Unable to decode image"},
        {"a tile is missing", tiled.Set(size, 13, {40}), "Unable to decode image"},
        {"20000 by 20000", jp2.Set(size, 6, {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20}), "too large"},
        {"65536 tiles", tiled.Set(size, 6, large), "more tiles than the file can hold"},
        {"precincts of one row", CFile("narrow-resolution.jp2"), "more packets than the file can hold"},
    });
}

TEST(Jpeg2000, RefusesWhatWouldCostMoreThanAnHonestFileOfItsSize)
{
    // OpenJPEG notes every marker segment: 24 bytes for each 6 of a comment, 72 MB here, more than 33 by 17 pixels
    // may cost with all the allowance of a small image.
    auto commented = ReadBytes(Fixture("tiled-code-stream.jp2"));
    const Bytes tilePart{0xFF, 0x90};
    const auto firstTilePart = std::search(commented.begin(), commented.end(), tilePart.begin(), tilePart.end());
    Bytes comments;
    for (int i = 0; i < 3'000'000; ++i)
        comments.insert(comments.end(), {0xFF, 0x64, 0, 4, 0, 1});
    commented.insert(firstTilePart, comments.begin(), comments.end());

    // Each packet of 64 bytes makes OpenJPEG keep 8 KB of segments: 130 MB for 2048 by 2048 pixels in 1 MB.
    const CTemporaryFolder folder;
    WriteTerminatedPassesCodeStream(folder.Name("passes.jp2"), 2048, 2048, 6, 16);
    const auto terminated = ReadBytes(folder.Name("passes.jp2"));

    // The rest claim 8192 by 8192 pixels in a few bytes.
    const char* const costly = "claims more than an honest file of its size costs";
    ExpectRefused({
        {"code-blocks of 4 by 4", CFile("blocks-4x4.jp2"), costly},
        {"the same, named as a JPEG", CFile("blocks-4x4.jp2").Named("eye.jpg"), costly},
        {"88 passes on a code-block", CFile("many-passes.jp2"), costly},
        {"code-blocks of a tile-part", CFile("tile-part-blocks.jp2"), costly},
        {"code-blocks of a component", CFile("component-blocks.jp2"), costly},
        {"bit-planes of a component", CFile("component-exponents.jp2"), costly},
        {"a shifted region of interest", CFile("region-shift.jp2"), costly},
        {"3 million comments", {"eye.jp2", std::string(commented.begin(), commented.end())}, costly},
        {"164 terminated passes in each packet",
         {"eye.jp2", std::string(terminated.begin(), terminated.end())},
         costly},
        {"31 changes of the progression through 255 resolutions", CFile("progression-changes.jp2"), costly},
        // OpenJPEG decodes one component of this, and its code-blocks of 8 by 8 are too many for it.
        {"a palette without a mapping", CFile("palette-unmapped.jp2"), costly},
        // OpenJPEG keeps 11 KB of every tile, 70 MB here: more than 6,400 pixels may cost.
        {"80 by 80 in tiles of one sample", MakeTilesOfOneSample(80), costly},
        // OpenJPEG holds the header box, and a copy of the profile in it.
        {"a colour profile of 64 MB", CFile("ramp.jp2").ReplaceBox("colr", MakeBox("colr", Bytes((64 << 20) + 3, 2))),
         costly},
        // Refused from its size marker, where the file may end: the copy of the decoded image would refuse it.
        {"components with one sample in 255 by 255", CFile("sub-sampled.jp2").CutTo(51), "Unable to read component"},
    });
    // As honest writers write them: the same tiles on fewer pixels, and a profile of the size that profiles are.
    EXPECT_NO_THROW(MakeTilesOfOneSample(40).Read());
    EXPECT_EQ(GetLargestDifference(CFile("exiftool-metadata.jp2").Read(), PaintImage(33, 17, GetRampLevel)), 0);
}

// OpenJPEG takes far more kinds of marker and box than honest writers write, and in more places, at costs that no
// count follows: so a file holds only those that they write, where they write them, as many times as they do. Each
// layer refused stands beside a file that holds it as honest writers write it.
TEST(Jpeg2000, TakesOnlyTheMarkersAndBoxesOfHonestWritersWhereTheyPutThem)
{
    const auto ramp = PaintImage(33, 17, GetRampLevel);
    // Packet lengths in tile-part headers and tile-part lengths in the main header; the capabilities of blocks of high
    // throughput; boxes of metadata after the code stream, or before it; a component's style once, a tile's style in
    // its part, a comment where a transform is refused; the image's depths and its channel in the header box.
    const CFile tiled("tiled-code-stream.jp2");
    const CFile jp2("ramp.jp2");
    const Bytes codingStyle{0xFF, 0x52};
    const auto style = tiled.GetSegment(codingStyle);
    Bytes componentStyle{0, static_cast<unsigned char>(style[4] & 1)}; // component 0, with precincts or not
    componentStyle.insert(componentStyle.end(), style.begin() + 9, style.end());
    const auto oneComponentStyle = MakeSegment(0xFF53, componentStyle);
    const auto depths = MakeBox("bpcc", {7});
    const auto channel = MakeBox("cdef", {0, 1, 0, 0, 0, 0, 0, 1});
    const auto withHeaderParts = [&](const Bytes& parts) {
        return jp2.ReplaceBox("colr", Join({jp2.GetBox("colr"), parts}));
    };
    const auto before = [&](const char* type, const Bytes& boxes) {
        return jp2.ReplaceBox(type, Join({boxes, jp2.GetBox(type)}));
    };
    const std::pair<const char*, CFile> honest[] = {
        {"packet lengths", CFile("packet-lengths-code-stream.jp2")},
        {"high throughput", CFile("high-throughput-code-stream.jp2")},
        {"exiftool", CFile("exiftool-metadata.jp2")},
        {"exiv2", CFile("exiv2-metadata.jp2")},
        {"exiv2 on a grey file", CFile("exiv2-grey-metadata.jp2")},
        {"a component's style", tiled.Insert(codingStyle, oneComponentStyle)},
        {"a tile's style", tiled.InsertInFirstTilePart(style)},
        {"a comment", tiled.Insert(codingStyle, MakeSegment(0xFF64, {0, 1, 0, 0, 5, 0, 0, 0}))},
        {"the header box's parts", withHeaderParts(Join({depths, channel}))},
    };
    for (const auto& [what, file] : honest)
        EXPECT_EQ(GetLargestDifference(file.Read(), ramp), 0) << what;

    const Bytes transform{0, 0, 5, 0, 0, 0, 0, 0};
    Bytes boxes;
    for (int i = 0; i < 1000; ++i)
        boxes = Join({boxes, MakeBox("xml ", {})});
    const auto header = jp2.GetBox("jp2h");
    const auto codeStream = jp2.GetBox("jp2c");
    ExpectRefused({
        {"a multiple component transform", tiled.Insert(codingStyle, MakeSegment(0xFF74, transform)),
         "no use for: MCT (0xFF74)"},
        {"the same in a tile-part header", tiled.InsertInFirstTilePart(MakeSegment(0xFF74, transform)),
         "no use for: MCT (0xFF74)"},
        {"a collection of components", tiled.Insert(codingStyle, MakeSegment(0xFF75, transform)), "MCC (0xFF75)"},
        {"an order of transforms", tiled.Insert(codingStyle, MakeSegment(0xFF77, transform)), "MCO (0xFF77)"},
        {"depths of components", tiled.Insert(codingStyle, MakeSegment(0xFF78, {0, 1, 7})), "CBD (0xFF78)"},
        {"kernels of transforms", tiled.Insert(codingStyle, MakeSegment(0xFF79, transform)), "ATK (0xFF79)"},
        {"an unknown marker", tiled.Insert(codingStyle, {0xFF, 0x6F, 0, 2}), "honest files do not: 0xFF6F"},
        {"the same in a tile-part header", tiled.InsertInFirstTilePart({0xFF, 0x6F, 0, 2}), "0xFF6F"},
        // OpenJPEG would walk into it, and apply the code-blocks of 4 by 4 that it hides.
        {"code-blocks of 4 by 4 in an unknown segment", CFile("blocks-4x4.jp2").HideMainHeader(false), "0xFF6F"},
        {"the same, an odd number of bytes in", CFile("blocks-4x4.jp2").HideMainHeader(true), "0xFF6F"},
        {"an unknown marker before the size",
         jp2.ReplaceBox("jp2c", MakeBox("jp2c", Join({{0xFF, 0x4F, 0xFF, 0x6F, 0, 2},
                                                      Bytes(codeStream.begin() + 10, codeStream.end())}))),
         "0xFF6F"},
        {"packet lengths in the main header", tiled.Insert(codingStyle, MakeSegment(0xFF58, {0, 1})),
         "out of its place: PLT (0xFF58)"},
        {"tile-part lengths in a tile-part header", tiled.InsertInFirstTilePart(MakeSegment(0xFF55, {0, 0})),
         "out of its place: TLM (0xFF55)"},
        {"capabilities in a tile-part header", tiled.InsertInFirstTilePart(MakeSegment(0xFF50, {0, 0, 0, 0})),
         "out of its place: CAP (0xFF50)"},
        {"a second style", tiled.Insert(codingStyle, style), "may hold once: COD (0xFF52)"},
        {"a second style of one component", tiled.Insert(codingStyle, Join({oneComponentStyle, oneComponentStyle})),
         "once for each component: COC (0xFF53)"},
        {"a second style in a tile-part header", tiled.InsertInFirstTilePart(Join({style, style})), "COD (0xFF52)"},
        {"depths before the header box", before("jp2h", depths), "box out of place: bpcc"},
        {"the same after the code stream", jp2.ReplaceBox("jp2c", Join({codeStream, depths})),
         "box out of place: bpcc"},
        {"a palette before the header box", CFile("ramp-palette-before-header.jp2"), "box out of place: pclr"},
        {"the same after an unknown box", CFile("ramp-palette-after-unknown-box.jp2"), "box out of place: pclr"},
        {"a code stream in the header box", CFile("code-stream-in-header.jp2"), "box out of place: jp2c"},
        {"a header box after the code stream", jp2.ReplaceBox("jp2c", Join({codeStream, header})),
         "out of place: jp2h"},
        {"a second header box", before("jp2c", header), "box repeated: jp2h"},
        {"a second code stream", jp2.ReplaceBox("jp2c", Join({codeStream, codeStream})), "box repeated: jp2c"},
        {"two depths boxes", withHeaderParts(Join({depths, depths})), "box repeated: bpcc"},
        {"two channel definitions", withHeaderParts(Join({channel, channel})), "box repeated: cdef"},
        {"a channel definition of two channels",
         withHeaderParts(MakeBox("cdef", {0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2})),
         "channel definition names more channels than the image has"},
        {"1,000 boxes of metadata", before("jp2h", boxes), "more boxes than honest files do"},
    });
}

TEST(Jpeg2000, AppliesAPaletteOnlyWhereOpenJpegDoes)
{
    const auto ramp = PaintImage(33, 17, GetRampLevel);
    EXPECT_EQ(GetLargestDifference(Load(Fixture("ramp-palette-mapped.jp2")),
                                   PaintImage(33, 17, [](int x, int y) { return 255 - GetRampLevel(x, y); })),
              0);
    // Without a mapping, OpenJPEG gives the code stream's one component.
    EXPECT_EQ(GetLargestDifference(Load(Fixture("ramp-palette-unmapped.jp2")), ramp), 0);
    EXPECT_EQ(CImageFileReader(Fixture("ramp-palette-two-columns.jp2")).GetChannels(), 2);
}

TEST(Jpeg2000, ComponentsThatMakeNoGreyAreCountedAndNotDecoded)
{
    const CTemporaryFolder folder;
    const auto file = ReadBytes(Fixture("four-components.jp2"));
    // The size marker ends at byte 54, and then nothing needs to follow.
    for (const auto& name :
         {folder.Write("eye.jp2", file), folder.Write("cut.jp2", Bytes(file.begin(), file.begin() + 54))})
    {
        const CImageFileReader reader(name);
        EXPECT_EQ(std::pair(reader.GetWidth(), reader.GetChannels()), std::pair(8192, 4)) << name;
        EXPECT_ERROR(CFileIoError, "Only single channel images supported", Load(name)) << name;
    }
}

TEST(Writing, LosslessFormatsRoundTripAtEveryPadding)
{
    const CTemporaryFolder folder;
    for (const char* name : {"eye.png", "eye.BMP", "eye.Pgm"})
        for (int width = 1; width <= 4; ++width)
        {
            const auto image = ToImage(Synthetic::MakeNoise(width, 3, width));
            CImageFileWriter(folder.Name(name)).Write(MakeView(image));
            EXPECT_EQ(GetLargestDifference(Load(folder.Name(name)), image), 0) << name << " " << width;
        }
}

TEST(Writing, Jp2TakesATenthAndAnySize)
{
    const CTemporaryFolder folder;
    const auto name = folder.Name("eye.jp2");
    const auto eye = ToImage(Synthetic::MakeEye(1, 1));
    CImageFileWriter(name).Write(MakeView(eye));
    EXPECT_NEAR(ReadBytes(name).size(), 30720, 1000);
    EXPECT_LT(GetLargestDifference(Load(name), eye), 20);

    for (const auto& size : {vigra::Size2D(1, 1), {31, 200}, {200, 2}})
    {
        CImageFileWriter(name).Write(MakeView(GreyImage(size)));
        EXPECT_EQ(Load(name).size(), size);
    }
}

TEST(Writing, PlainFormatsHaveTheirExactBytes)
{
    const CTemporaryFolder folder;
    const auto image = MakeImage(3, 2, ToBytes("abcdef"));
    CImageFileWriter(folder.Name("eye.pgm")).Write(MakeView(image));
    EXPECT_EQ(ReadBytes(folder.Name("eye.pgm")), ToBytes("P5\n3\n2\n255\nabcdef"));

    Bytes bmp{'B', 'M'};
    for (const unsigned field : {1086, 0, 1078, 40, 3, 2, 0x080001, 0, 8, 1000, 1000, 256, 32})
        for (int shift = 0; shift < 32; shift += 8)
            bmp.push_back(static_cast<unsigned char>(field >> shift));
    for (int i = 0; i < 1024; ++i)
        bmp.push_back(static_cast<unsigned char>(i / 4));
    bmp.insert(bmp.end(), {'d', 'e', 'f', '0', 'a', 'b', 'c', '0'});
    CImageFileWriter(folder.Name("eye.bmp")).Write(MakeView(image));
    EXPECT_EQ(ReadBytes(folder.Name("eye.bmp")), bmp);
}

TEST(Writing, FailuresAreNeverReportedAsSuccess)
{
    const CTemporaryFolder folder;
    const auto tiny = MakeFlatImage(2, 2, 9); // fails only when the file is closed
    const auto large = ToImage(Synthetic::MakeNoise(640, 480, 1));
    for (const std::string name : {"eye.png", "eye.bmp", "eye.pgm", "eye.jp2"})
    {
        const CImageFileWriter full(folder.OnFullDisk("full-" + name));
        EXPECT_ERROR(CFileIoError, "Error saving image to disk", full.Write(MakeView(tiny))) << name;
        EXPECT_ERROR(CFileIoError, "Error saving image to disk", full.Write(MakeView(large))) << name;
        EXPECT_THROW(CImageFileWriter(folder.Name("no/" + name)).Write(MakeView(tiny)), CFileIoError) << name;

        EXPECT_ERROR(CFileIoError, "Invalid image size",
                     CImageFileWriter(folder.Name(name)).Write({tiny.data(), 2, -2}));
        EXPECT_FALSE(std::filesystem::exists(folder.Name(name)));
    }
    EXPECT_ERROR(CFileIoError, "Unable to deduce", CImageFileWriter(folder.Name("eye.jpg")).Write(MakeView(tiny)));
    EXPECT_ERROR(CFileIoError, "Empty filename is not allowed", CImageFileWriter{""});
}
