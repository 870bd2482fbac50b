#include "FileIO/PngFileReader.h"

#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"
#include "FileIO/JumpPoint.h"
#include "FileIO/PngHandlers.h"

#include <algorithm>

namespace Velnor::FileIO
{
namespace
{

constexpr int kSignatureSize = 8;
constexpr int kColourChannels = 3;
constexpr int kNumIndices = 256;
constexpr const char* kDataFailure = "Error reading image data";

/// Chunks that neither the reader nor the composition over a background uses, and that libpng would inflate or keep:
/// text, ICC profiles, suggested palettes, Exif and the like. A file may hold a thousand of them, each of up to 8 MB
/// once inflated. Background, gamma, chromaticities and sRGB stay, for the composition.
constexpr png_byte kUnusedChunks[] = "eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kChunkNameSize = 5;

/// libpng's time for a byte of the file in chunks without data, the costliest: 66 ns for each chunk of 12 bytes. A
/// file is read no further than the time that its image may take allows. That lets an image of one pixel hold 160 MB
/// of chunks, and one of 8192 by 8192 pixels, whose noise Pillow writes in 67 MB, 2.4 GB.
constexpr double kByteNs = 6.0;
constexpr const char* kTooLong = "PNG file holds more than an honest file of its size can need";

} // namespace

void CPngFileReader::ReadCounted(png_structp png, png_bytep data, std::size_t length)
{
    auto& decoder = *static_cast<SDecoder*>(png_get_io_ptr(png));
    decoder.numBytesRead += static_cast<double>(length);
    if (decoder.numBytesRead > decoder.mostBytes)
    {
        // Until the header chunk, the first, has been read, the size is 0 by 0; a larger one than any reader takes
        // is refused once libpng has read up to the pixels.
        const double numSamples = std::min(static_cast<double>(png_get_image_width(png, decoder.info)) *
                                               png_get_image_height(png, decoder.info),
                                           static_cast<double>(kMaxFilePixels));
        decoder.mostBytes = GetMostReadingNs(numSamples) / kByteNs;
        decoder.isTooLong = decoder.numBytesRead > decoder.mostBytes;
    }
    if (decoder.isTooLong || std::fread(data, 1, length, decoder.file.get()) != length)
        png_error(png, "Read Error");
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
    Decode("Error reading header", [=] { png_read_info(png, info); });

    CheckClaimedSize(png_get_image_width(png, info), png_get_image_height(png, info));
    if (png_get_channels(png, info) != 1)
        VELNOR_THROW(CFileIoError, "Only single channel images supported");
    if (png_get_bit_depth(png, info) != 8)
        VELNOR_THROW(CFileIoError, "Only 8bpp images supported");
    width_ = static_cast<int>(png_get_image_width(png, info));
    height_ = static_cast<int>(png_get_image_height(png, info));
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
