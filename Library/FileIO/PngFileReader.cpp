#include "FileIO/PngFileReader.h"

#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"
#include "FileIO/JumpPoint.h"
#include "FileIO/PngHandlers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace Velnor::FileIO
{
namespace
{

constexpr int kSignatureSize = 8;
constexpr int kColourChannels = 3;
constexpr int kNumIndices = 256;
constexpr const char* kHeaderFailure = "Error reading header";
constexpr const char* kDataFailure = "Error reading image data";

/// Chunks that neither the reader nor the composition over a background uses, and that libpng would inflate or keep:
/// text, ICC profiles, suggested palettes, Exif and the like. A file may hold a thousand of them, each of up to 8 MB
/// once inflated. Background, gamma, chromaticities and sRGB stay, for the composition.
constexpr png_byte kUnusedChunks[] = "eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kChunkNameSize = 5;

// What libpng and zlib take to read a file, in nanoseconds as the reading budget counts them: the most measured, on
// files of one pixel behind millions of the chunks or blocks that cost most, and on honest noise, with room to spare.
/// A chunk's header, its CRC and its handling: at most 130 ns measured, for a transparency chunk sent again, of whose
/// repetition libpng makes a warning; 64 ns for an empty chunk of image data.
constexpr double kChunkNs = 150.0;
/// A byte of a chunk, read and put through its CRC: 1.1 ns measured in chunks of a megabyte. So counted, an image of
/// one pixel may come behind 160 MB of chunks, and noise of 8192 by 8192 pixels, which Pillow writes in 67 MB, behind
/// 880 MB.
constexpr double kByteNs = 6.0;
/// A byte of image data as zlib inflates it at the most: each empty dynamic block, of 11.5 bytes, makes it build its
/// code tables, which took 1.1 us, 91 to 102 ns a byte over runs. Stored blocks take 1.7 ns a byte, empty fixed ones
/// 11.
constexpr double kInflatedByteNs = 100.0;
/// Following a chunk of image data to the next: 7 ns measured for empty ones.
constexpr double kFollowedChunkNs = 20.0;
/// The rest of reading a sample, unfiltering, transformations and copies, inflation included: at most 25 ns measured,
/// for interlaced noise of a palette with transparency, composed over its background.
constexpr double kSampleNs = 30.0;
/// libpng's visits to a row of each pass: 155 ns measured, its sample included, for the same of one pixel a row.
constexpr double kRowNs = 200.0;

constexpr long kChunkLengthSize = 4;
constexpr png_byte kImageDataName[] = {'I', 'D', 'A', 'T'};
constexpr long kChunkHeaderSize = kChunkLengthSize + sizeof kImageDataName; ///< its length, then its name
constexpr long kChunkCrcSize = 4;

// The most image data that an honest encoder writes for the rows that libpng inflates, filter bytes included. No
// block of zlib's takes more than 9 bits a byte, which fixed codes give, and 42 bits: a stored block's header, padded
// to a byte. A flush after every row adds the most to small rows, in libpng's writer with its smallest output buffer,
// of 6 bytes: after the row's last block, an empty stored block of up to 42 bits; whenever such a block fills the
// buffer, libpng calls zlib again to finish the flush, and zlib adds another of 40 bits, each of which leaves a byte
// more room than the last, so at most 5 more. So a row may take 284 bits beyond 9 a byte; libpng wrote 47.9 bytes a
// row for stored rows of 13. zlib's header and check, and the blocks of a tiny image, take the rest.
constexpr double kMostDataBitsPerRowByte = 9.0;
constexpr double kMostDataBytesPerRow = 36.0;
constexpr double kMostDataBytesPerStream = 1024.0;
constexpr int kNumPasses = 7;

/// The rows of an image of one byte a pixel as libpng inflates them, in each pass.
struct SRows
{
    SRows(png_uint_32 width, png_uint_32 height, bool isInterlaced)
    {
        for (int pass = 0; pass < (isInterlaced ? kNumPasses : 1); ++pass)
        {
            const double numPassColumns = isInterlaced ? PNG_PASS_COLS(width, pass) : width;
            const double numPassRows = isInterlaced ? PNG_PASS_ROWS(height, pass) : height;
            if (numPassColumns > 0) // a pass without columns has no rows either
            {
                numBytes += numPassRows * (1 + numPassColumns);
                numRows += numPassRows;
            }
        }
    }

    /// The most image data that an honest encoder writes for them.
    double GetMostDataBytes() const
    {
        return numBytes * kMostDataBitsPerRowByte / CHAR_BIT + numRows * kMostDataBytesPerRow + kMostDataBytesPerStream;
    }

    double numBytes = 0.0; ///< of every row, with its filter byte
    double numRows = 0.0;
};

constexpr const char* kTooLong = "PNG file holds more than an honest file of its size can need";

/// Image data that libpng may take after the last row, which it inflates to its end. libpng reads image data
/// PNG_IDAT_READ_SIZE bytes at a time, and zlib ends its stream within a few bytes of the last row's. The rest would
/// cost more than it is counted at: matches of 258 bytes, at 13 bits each in fixed codes, took 285 ns a byte to
/// inflate.
constexpr std::size_t kMostDataBytesAfterImage = 2 * PNG_IDAT_READ_SIZE;

/// Whether libpng has read every row of the image: it is then reading what follows in its image data.
bool IsAfterImage(png_structp png, png_infop info)
{
    return png_get_interlace_type(png, info) != PNG_INTERLACE_NONE
               ? png_get_current_pass_number(png) >= kNumPasses
               : png_get_current_row_number(png) >= png_get_image_height(png, info);
}

/// Reads the headers of a file's chunks from where the file stands, a block at a time, and seeks past what it need not
/// read, so that small chunks cost no seek each.
class CChunkWalk
{
public:
    explicit CChunkWalk(std::FILE* file) : file_(file), block_(kBlockSize) {}

    /// The header of the chunk that follows `numSkipped` bytes more. False if the file ends first.
    /// @throws CFileIoError if the position cannot be reached
    bool ReadHeader(long numSkipped, png_byte (&header)[kChunkHeaderSize])
    {
        const auto numReady = static_cast<long>(end_ - position_);
        if (numSkipped >= 0 && numSkipped <= numReady)
            position_ += static_cast<std::size_t>(numSkipped);
        else if (std::fseek(file_, numSkipped - numReady, SEEK_CUR) == 0) // from the end of the block
            position_ = end_ = 0;
        else
            VELNOR_THROW(CFileIoError, kTooLong);
        if (end_ - position_ < sizeof header)
            Fill();
        if (end_ - position_ < sizeof header)
            return false;
        std::copy_n(block_.data() + position_, sizeof header, header);
        position_ += sizeof header;
        return true;
    }

private:
    static constexpr std::size_t kBlockSize = 1 << 16;

    /// What is left of the block moves to its start, and the file fills the rest.
    void Fill()
    {
        png_byte* const start = block_.data();
        end_ = static_cast<std::size_t>(std::copy(start + position_, start + end_, start) - start);
        position_ = 0;
        end_ += std::fread(start + end_, 1, block_.size() - end_, file_);
    }

    std::FILE* file_;
    std::vector<png_byte> block_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
};

} // namespace

void CPngFileReader::ReadCounted(png_structp png, png_bytep data, std::size_t length)
{
    auto& decoder = *static_cast<SDecoder*>(png_get_io_ptr(png));
    const auto location = png_get_io_state(png) & PNG_IO_MASK_LOC;
    decoder.Count((location == PNG_IO_CHUNK_HDR ? kChunkNs : 0.0) + kByteNs * static_cast<double>(length));
    if (location == PNG_IO_CHUNK_DATA && IsAfterImage(png, decoder.info))
    {
        decoder.numBytesAfterImage += length;
        decoder.isTooLong = decoder.isTooLong || decoder.numBytesAfterImage > kMostDataBytesAfterImage;
    }
    if (decoder.isTooLong || std::fread(data, 1, length, decoder.file.get()) != length)
        png_error(png, "Read Error");
}

void CPngFileReader::SDecoder::Count(double ns)
{
    numNs += ns;
    if (numNs > mostNs)
    {
        mostNs = GetMostNs();
        isTooLong = numNs > mostNs;
    }
}

double CPngFileReader::SDecoder::GetMostNs() const
{
    // Until the header chunk, the first, has been read, the size is 0 by 0; a larger one than any reader takes is
    // refused once libpng has read up to the pixels.
    const double numSamples =
        std::min(static_cast<double>(png_get_image_width(png, info)) * png_get_image_height(png, info),
                 static_cast<double>(kMaxFilePixels));
    return GetMostReadingNs(numSamples);
}

CPngFileReader::SDecoder::~SDecoder()
{
    png_destroy_read_struct(&png, &info, nullptr);
}

CPngFileReader::CPngFileReader(const std::string& fileName) : decoder_(std::make_unique<SDecoder>())
{
    decoder_->file = OpenFile(fileName, "rb");
    if (!decoder_->file)
        VELNOR_THROW(CFileIoError, "Unable to open file: " + fileName);
    png_byte signature[kSignatureSize] = {};
    if (std::fread(signature, kSignatureSize, 1, decoder_->file.get()) != 1 ||
        png_sig_cmp(signature, 0, kSignatureSize) != 0)
        VELNOR_THROW(CFileIoError, "File is not a valid PNG");
    Init();
    ReadHeader();
}

/// Runs calls of libpng. After an error its state is undefined, so it is released.
template <typename Calls>
void CPngFileReader::Decode(const char* failure, const Calls& calls)
{
    if (decoder_ && RunWithJumpPoint(png_jmpbuf(decoder_->png), calls))
        return;
    const bool isTooLong = decoder_ && decoder_->isTooLong;
    Cleanup();
    VELNOR_THROW(CFileIoError, isTooLong ? kTooLong : failure);
}

void CPngFileReader::Cleanup()
{
    decoder_.reset();
}

void CPngFileReader::Init()
{
    decoder_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!decoder_->png)
        VELNOR_THROW(CFileIoError, "Unable to allocated png read struct");
    decoder_->info = png_create_info_struct(decoder_->png);
    if (!decoder_->info)
        VELNOR_THROW(CFileIoError, "Unable to allocate png info struct");
    Decode("Error resulting in long jump...", [&] {
        png_set_read_fn(decoder_->png, decoder_.get(), ReadCounted);
        png_set_sig_bytes(decoder_->png, kSignatureSize);
        // Passed over as they are read: chunks that libpng does not know, and those it knows that nothing uses.
        png_set_keep_unknown_chunks(decoder_->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(decoder_->png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                                    static_cast<int>(sizeof kUnusedChunks / kChunkNameSize));
    });
}

void CPngFileReader::ReadHeader()
{
    png_structp png = decoder_->png;
    png_infop info = decoder_->info;
    Decode(kHeaderFailure, [=] { png_read_info(png, info); });

    CheckClaimedSize(png_get_image_width(png, info), png_get_image_height(png, info));
    if (png_get_channels(png, info) != 1)
        VELNOR_THROW(CFileIoError, "Only single channel images supported");
    if (png_get_bit_depth(png, info) != 8)
        VELNOR_THROW(CFileIoError, "Only 8bpp images supported");
    width_ = static_cast<int>(png_get_image_width(png, info));
    height_ = static_cast<int>(png_get_image_height(png, info));
    FollowImageData();
}

/// libpng has read up to the header of the first chunk of image data. The chunks of image data are followed by
/// seeking, so that a stream longer than an honest encoder writes, or one that would cost more to inflate than the
/// image may take, is refused before anything is inflated. Every byte of it is counted as zlib's costliest, and the
/// pixels as libpng's work on them costs, before they are read.
/// @throws CFileIoError if it is refused
void CPngFileReader::FollowImageData()
{
    auto& decoder = *decoder_;
    std::FILE* const file = decoder.file.get();
    std::fpos_t dataStart{};
    if (std::fgetpos(file, &dataStart) != 0)
        VELNOR_THROW(CFileIoError, kHeaderFailure);

    const SRows rows(width_, height_, png_get_interlace_type(decoder.png, decoder.info) != PNG_INTERLACE_NONE);
    decoder.Count(kRowNs * rows.numRows + kSampleNs * width_ * height_);
    const double mostBytes = rows.GetMostDataBytes();
    const double mostNs = decoder.GetMostNs();
    double numBytes = 0.0;
    double numChunks = 0.0;
    CChunkWalk walk(file);
    png_byte header[kChunkHeaderSize] = {};
    // A length beyond the most bytes is refused before it is passed over, so that every seek fits a long.
    for (long numSkipped = -kChunkHeaderSize;
         walk.ReadHeader(numSkipped, header) &&
         std::memcmp(&header[kChunkLengthSize], kImageDataName, sizeof kImageDataName) == 0;
         numSkipped = static_cast<long>(png_get_uint_32(header)) + kChunkCrcSize)
    {
        numBytes += png_get_uint_32(header);
        ++numChunks;
        decoder.Count(kFollowedChunkNs);
        // What libpng will count as it reads them.
        const double readingNs = kByteNs * (numBytes + numChunks * (kChunkHeaderSize + kChunkCrcSize)) +
                                 kChunkNs * numChunks + kInflatedByteNs * numBytes;
        if (numBytes > mostBytes || decoder.numNs + readingNs > mostNs)
            VELNOR_THROW(CFileIoError, kTooLong);
    }
    if (std::fsetpos(file, &dataStart) != 0)
        VELNOR_THROW(CFileIoError, kHeaderFailure);
    decoder.Count(kInflatedByteNs * numBytes);
}

void CPngFileReader::ReadImage(const GreyView& image)
{
    if (image.width() != width_ || image.height() != height_)
        VELNOR_THROW(CFileIoError, "Image size mismatch");

    // libpng takes all its transformations before the one update of the info.
    Decode(kDataFailure, [&] {
        if (png_get_valid(decoder_->png, decoder_->info, PNG_INFO_tRNS) != 0)
            RequestComposition();
        png_set_interlace_handling(decoder_->png);
        png_read_update_info(decoder_->png, decoder_->info);
    });

    const std::size_t rowBytes = png_get_rowbytes(decoder_->png, decoder_->info);
    if (rowBytes != static_cast<std::size_t>(width_))
        ReadColourRows(image, rowBytes);
    else if (const auto greyOfIndex = GetGreyPalette())
    {
        ReadGreyRows(image);
        for (int y = 0; y < height_; ++y)
        {
            unsigned char* const row = GetWritableRow(image, y);
            std::transform(row, row + width_, row, [&](unsigned char index) { return (*greyOfIndex)[index]; });
        }
    }
    else
        ReadGreyRows(image);
    Cleanup();
}

/// The grey level of every index, if the rows are a palette's indices and its colours are all grey, as other programs
/// apply it. An index beyond the palette is black, as libpng makes it when it expands a palette.
std::optional<std::array<unsigned char, kNumIndices>> CPngFileReader::GetGreyPalette() const
{
    png_colorp palette = nullptr;
    int numColours = 0;
    if (png_get_color_type(decoder_->png, decoder_->info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_PLTE(decoder_->png, decoder_->info, &palette, &numColours) == 0)
        return std::nullopt;
    std::array<unsigned char, kNumIndices> greyOfIndex{};
    for (int index = 0; index < std::min(numColours, kNumIndices); ++index)
    {
        const png_color& colour = palette[index];
        if (colour.red != colour.green || colour.red != colour.blue)
            return std::nullopt;
        greyOfIndex[index] = colour.red;
    }
    return greyOfIndex;
}

void CPngFileReader::RequestComposition() const
{
    png_set_tRNS_to_alpha(decoder_->png);

    // The file's own background is given like its pixels, and needs their expansion; as an index, black would not be.
    png_color_16 black{};
    png_color_16p background = &black;
    const bool isFromFile = png_get_bKGD(decoder_->png, decoder_->info, &background) != 0;
    png_set_background(decoder_->png, background, PNG_BACKGROUND_GAMMA_FILE, isFromFile ? 1 : 0, 1.0);
}

void CPngFileReader::ReadGreyRows(const GreyView& image)
{
    std::vector<png_bytep> rows(height_);
    for (int y = 0; y < height_; ++y)
        rows[y] = GetWritableRow(image, y);
    Decode(kDataFailure, [&] { png_read_image(decoder_->png, rows.data()); });
}

void CPngFileReader::ReadColourRows(const GreyView& image, std::size_t rowBytes)
{
    if (rowBytes == 0 || rowBytes % width_ != 0)
        VELNOR_THROW(CFileIoError, "Unexpected decoded PNG image size");
    if (rowBytes / width_ != kColourChannels)
        VELNOR_THROW(CFileIoError, "Unable to process " + std::to_string(rowBytes / width_) + " channel images");

    GreyImage samples(kColourChannels * width_, height_);
    ReadGreyRows(MakeView(samples));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            const unsigned char* const colour = &samples(kColourChannels * x, y);
            if (colour[0] != colour[1] || colour[0] != colour[2])
                VELNOR_THROW(CFileIoError, "Image is not grayscale");
            GetWritableRow(image, y)[x] = colour[0];
        }
}

} // namespace Velnor::FileIO
