#include "FormatFiles.h"

#include <png.h>
#include <zlib.h>

#include <cstdio> // jpeglib.h needs it first

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

constexpr int kSide = 8192;
constexpr std::size_t kNumSamples = std::size_t{kSide} * kSide;

/// A coefficient with the most decisions that libjpeg's arithmetic decoder takes: a magnitude of 2^14 and more.
constexpr int kLargestCoefficient = 1 << 14;

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("Could not write " + path);
}

void Append(Bytes& bytes, std::initializer_list<unsigned char> more)
{
    bytes.insert(bytes.end(), more);
}

void AppendBigEndian(Bytes& bytes, std::uint32_t value)
{
    Append(bytes, {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                   static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)});
}

Bytes MakeNoise()
{
    Bytes noise(kNumSamples);
    std::mt19937 random(1);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<unsigned char>(random() % 256); });
    return noise;
}

// PNG

void AppendChunk(Bytes& png, const char* name, const Bytes& body)
{
    AppendBigEndian(png, static_cast<std::uint32_t>(body.size()));
    const auto start = png.size();
    png.insert(png.end(), name, name + 4);
    png.insert(png.end(), body.begin(), body.end());
    AppendBigEndian(png, static_cast<std::uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

Bytes Compress(const Bytes& bytes)
{
    Bytes compressed(compressBound(static_cast<uLong>(bytes.size())));
    uLongf size = compressed.size();
    if (compress2(compressed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress");
    compressed.resize(size);
    return compressed;
}

/// The signature and the header of a grey image.
Bytes MakePngStart(std::uint32_t width = 1, std::uint32_t height = 1)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    Append(header, {8, 0, 0, 0, 0}); // 8 bits of grey
    AppendChunk(png, "IHDR", header);
    return png;
}

/// Cuts a zlib stream into chunks of image data of 1 MiB as it comes, so that a large one is never held whole.
class CImageDataWriter
{
public:
    explicit CImageDataWriter(std::ofstream& file) : file_(file) { chunk_.reserve(kChunkSize); }

    void Write(const Bytes& bytes)
    {
        for (auto next = bytes.begin(); next != bytes.end();)
        {
            const auto count = std::min<std::size_t>(bytes.end() - next, kChunkSize - chunk_.size());
            chunk_.insert(chunk_.end(), next, next + static_cast<std::ptrdiff_t>(count));
            next += static_cast<std::ptrdiff_t>(count);
            if (chunk_.size() == kChunkSize)
                WriteChunk();
        }
    }

    /// Writes what is left, and the end of the image.
    void End()
    {
        if (!chunk_.empty())
            WriteChunk();
        Bytes end;
        AppendChunk(end, "IEND", {});
        WriteBytes(end);
    }

private:
    static constexpr std::size_t kChunkSize = 1 << 20;

    void WriteChunk()
    {
        Bytes chunk;
        AppendChunk(chunk, "IDAT", chunk_);
        WriteBytes(chunk);
        chunk_.clear();
    }

    void WriteBytes(const Bytes& bytes)
    {
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::ofstream& file_;
    Bytes chunk_;
};

/// Two empty dynamic blocks, of 92 bits each: HLIT 257, HDIST 1 and 18 code-length codes; 256 zeros by code 18, then
/// the end of block and a distance, of lengths 1 and 0; then the end of the block. Each makes zlib build its code
/// tables.
const Bytes kTwoEmptyDynamicBlocks{0x04, 0xC0, 0x81, 0x08, 0x00, 0x00, 0x00, 0x00, 0x20, 0x7F, 0xEB, 0x43,
                                   0x00, 0x1C, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF2, 0xB7, 0x3E};

Bytes Repeat(const Bytes& piece, std::size_t times)
{
    Bytes bytes;
    bytes.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

/// Owns libpng's writer, whose errors end the process: it runs in a child.
class CPngEncoder
{
public:
    CPngEncoder(const std::string& path, std::uint32_t width, std::uint32_t height, int colourType, bool isInterlaced)
        : file_(std::fopen(path.c_str(), "wb")),
          png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr)),
          info_(png_create_info_struct(png_))
    {
        if (!file_)
            throw std::runtime_error("Could not write " + path);
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, width, height, 8, colourType, isInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }

    CPngEncoder(const CPngEncoder&) = delete;
    CPngEncoder& operator=(const CPngEncoder&) = delete;

    ~CPngEncoder()
    {
        png_destroy_write_struct(&png_, &info_);
        std::fclose(file_);
    }

    png_structp GetState() const { return png_; }
    png_infop GetInfo() const { return info_; }

    /// Rows of `width` samples, the top first, in every pass.
    void Write(const Bytes& pixels, std::uint32_t width)
    {
        png_write_info(png_, info_);
        const auto height = png_get_image_height(png_, info_);
        for (int pass = png_set_interlace_handling(png_); pass > 0; --pass)
            for (std::uint32_t y = 0; y < height; ++y)
                png_write_row(png_, &pixels[std::size_t{y} * width]);
        png_write_end(png_, info_);
    }

private:
    [[noreturn]] static void OnError(png_structp /*png*/, png_const_charp message)
    {
        std::fprintf(stderr, "libpng could not write: %s\n", message);
        std::abort();
    }

    std::FILE* file_;
    png_structp png_;
    png_infop info_;
};

void AppendOnePixelPngEnd(Bytes& png)
{
    AppendChunk(png, "IDAT", Compress({0, 7}));
    AppendChunk(png, "IEND", {});
}

// JPEG

/// A scan's coefficients, and the bits of them that it gives: all but the lowest `al`, and if `ah` is not 0 only the
/// bit below it.
struct SBand
{
    int ss;
    int se;
    int ah = 0;
    int al = 0;
};

/// Owns a libjpeg compressor that writes into memory.
class CCompressor
{
public:
    CCompressor(int side, bool isArithmetic)
    {
        state_.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&state_);
        jpeg_mem_dest(&state_, &bytes_, &size_);
        state_.image_width = state_.image_height = static_cast<JDIMENSION>(side);
        state_.input_components = 1;
        state_.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&state_);
        jpeg_set_quality(&state_, 100, TRUE);
        state_.arith_code = isArithmetic ? TRUE : FALSE;
    }

    CCompressor(const CCompressor&) = delete;
    CCompressor& operator=(const CCompressor&) = delete;

    ~CCompressor()
    {
        jpeg_destroy_compress(&state_);
        std::free(bytes_);
    }

    /// Scans of one band each, of all coefficients but the first unless `ss` is 0, at full precision unless they say
    /// otherwise.
    void SetScans(const std::vector<SBand>& bands)
    {
        scans_.clear();
        for (const auto& band : bands)
        {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.Ss = band.ss;
            scan.Se = band.se;
            scan.Ah = band.ah;
            scan.Al = band.al;
            scans_.push_back(scan);
        }
        state_.scan_info = scans_.data();
        state_.num_scans = static_cast<int>(scans_.size());
    }

    jpeg_compress_struct& GetState() { return state_; }

    Bytes WritePixels(const Bytes& pixels)
    {
        jpeg_start_compress(&state_, TRUE);
        for (JDIMENSION y = 0; y < state_.image_height; ++y)
        {
            auto* row = const_cast<JSAMPLE*>(&pixels[std::size_t{y} * state_.image_width]);
            jpeg_write_scanlines(&state_, &row, 1);
        }
        return Finish();
    }

    /// Every block's coefficients from `coefficient`(index in the block), the first being 0.
    template <typename Coefficient>
    Bytes WriteCoefficients(Coefficient coefficient)
    {
        const JDIMENSION numBlocks = (state_.image_width + DCTSIZE - 1) / DCTSIZE;
        auto* common = reinterpret_cast<j_common_ptr>(&state_);
        jvirt_barray_ptr blocks =
            (*state_.mem->request_virt_barray)(common, JPOOL_IMAGE, TRUE, numBlocks, numBlocks, 1);
        (*state_.mem->realize_virt_arrays)(common);
        for (JDIMENSION y = 0; y < numBlocks; ++y)
        {
            JBLOCKROW row = *(*state_.mem->access_virt_barray)(common, blocks, y, 1, TRUE);
            for (JDIMENSION x = 0; x < numBlocks; ++x)
                for (int k = 1; k < DCTSIZE2; ++k)
                    row[x][k] = static_cast<JCOEF>(coefficient(k));
        }
        jpeg_write_coefficients(&state_, &blocks);
        return Finish();
    }

private:
    Bytes Finish()
    {
        jpeg_finish_compress(&state_);
        return {bytes_, bytes_ + size_};
    }

    jpeg_compress_struct state_{};
    jpeg_error_mgr errors_{};
    std::vector<jpeg_scan_info> scans_;
    unsigned char* bytes_ = nullptr;
    unsigned long size_ = 0;
};

constexpr unsigned char kScanMarker = 0xDA;

/// Where each scan's marker stands; the last scan ends where the end of image does, in the last two bytes.
std::vector<std::size_t> FindScans(const Bytes& jpeg)
{
    std::vector<std::size_t> scans;
    for (std::size_t position = 2; position + 4 <= jpeg.size();)
    {
        const bool isScan = jpeg[position + 1] == kScanMarker;
        if (isScan)
            scans.push_back(position);
        position += 2 + (jpeg[position + 2] << 8 | jpeg[position + 3]);
        if (isScan) // the coded data ends at a marker that is neither a stuffed 0 nor a restart
            while (position + 1 < jpeg.size() &&
                   (jpeg[position] != 0xFF || jpeg[position + 1] == 0 || (jpeg[position + 1] & 0xF8) == 0xD0))
                ++position;
    }
    return scans;
}

/// Puts `times` copies of the last scan of `source` before the end of `jpeg`.
void AddScans(Bytes& jpeg, const Bytes& source, int times)
{
    const auto scan = FindScans(source).back();
    for (int i = 0; i < times; ++i)
        jpeg.insert(jpeg.end() - 2, source.begin() + static_cast<std::ptrdiff_t>(scan), source.end() - 2);
}

/// The first coefficients' scan, then bands of `bandSize` coefficients from the second on, each sent but for its lowest
/// 10 bits, the most that libjpeg's encoder leaves out, and then refined bit by bit.
std::vector<SBand> MakeRefiningScans(int numBands, int bandSize)
{
    constexpr int kMostLeftOut = 10;
    std::vector<SBand> scans{{0, 0}};
    for (int band = 0; band < numBands; ++band)
    {
        const int ss = 1 + band * bandSize;
        scans.push_back({ss, ss + bandSize - 1, 0, kMostLeftOut});
        for (int bit = kMostLeftOut - 1; bit >= 0; --bit)
            scans.push_back({ss, ss + bandSize - 1, bit + 1, bit});
    }
    return scans;
}

Bytes MakeOnePixelJpeg()
{
    CCompressor compressor(1, false);
    return compressor.WritePixels({7});
}

void WriteWithTrailingBytes(const std::string& path, const Bytes& jpeg)
{
    WriteBytes(path, jpeg);
    std::filesystem::resize_file(path, 800'000'000);
}

} // namespace

void WriteNoisePgm(const std::string& path, EPgmForm form)
{
    const auto noise = MakeNoise();
    const bool isText = form != EPgmForm::kBinary && form != EPgmForm::kOneSampleARow;
    const std::string header = !isText ? (form == EPgmForm::kBinary ? "P5\n8192 8192\n255\n" : "P5\n1 67108864\n255\n")
                                       : "P2\n8192 8192\n255\n";
    Bytes file(header.begin(), header.end());
    if (!isText)
        file.insert(file.end(), noise.begin(), noise.end());
    else
    {
        constexpr std::size_t kMaxLine = 70; // netpbm's
        std::size_t lineStart = file.size();
        char text[16];
        for (std::size_t i = 0; i < kNumSamples; ++i)
        {
            const int size = form == EPgmForm::kCommentedText
                                 ? std::snprintf(text, sizeof text, "%d#\n#\n#\n", noise[i] % 10)
                                 : std::snprintf(text, sizeof text, form == EPgmForm::kText ? "%d" : "%7d ", noise[i]);
            if (form == EPgmForm::kText && file.size() + size + 1 - lineStart > kMaxLine)
            {
                file.back() = '\n';
                lineStart = file.size();
            }
            file.insert(file.end(), text, text + size);
            if (form == EPgmForm::kText)
                file.push_back(' ');
        }
    }
    WriteBytes(path, file);
}

void WriteNoisePgx(const std::string& path)
{
    const std::string header = "PG ML + 8 8192 8192\n";
    Bytes file(header.begin(), header.end());
    const auto noise = MakeNoise();
    file.insert(file.end(), noise.begin(), noise.end());
    WriteBytes(path, file);
}

void WriteBmpOfOnePixelARow(const std::string& path)
{
    constexpr std::uint32_t kRowSize = 4; // a pixel, and the padding to 4 bytes
    constexpr std::uint32_t kPixelsStart = 14 + 40 + 4 * 256;
    Bytes file{'B', 'M'};
    const auto appendLittleEndian = [&](std::uint32_t value, int numBytes) {
        for (int i = 0; i < numBytes; ++i)
            file.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    appendLittleEndian(static_cast<std::uint32_t>(kPixelsStart + kRowSize * kNumSamples), 4);
    appendLittleEndian(0, 4);
    appendLittleEndian(kPixelsStart, 4);
    for (const std::uint32_t field : {40u, 1u, static_cast<std::uint32_t>(kNumSamples)}) // header size, width, height
        appendLittleEndian(field, 4);
    appendLittleEndian(1, 2);                                    // planes
    appendLittleEndian(8, 2);                                    // bits per pixel
    for (const std::uint32_t field : {0u, 0u, 0u, 0u, 256u, 0u}) // compression, size, resolutions, colours used
        appendLittleEndian(field, 4);
    for (int grey = 0; grey < 256; ++grey)
        Append(file, {static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
                      static_cast<unsigned char>(grey), 0});
    const auto noise = MakeNoise();
    file.resize(kPixelsStart + std::size_t{kRowSize} * kNumSamples);
    for (std::size_t row = 0; row < kNumSamples; ++row)
        file[kPixelsStart + kRowSize * row] = noise[row];
    WriteBytes(path, file);
}

void WritePngWithCompressedText(const std::string& path)
{
    auto png = MakePngStart();
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const auto compressed = Compress(Bytes(7'900'000, 'a'));
    text.insert(text.end(), compressed.begin(), compressed.end());
    for (int i = 0; i < 300; ++i)
        AppendChunk(png, "zTXt", text);
    AppendOnePixelPngEnd(png);
    WriteBytes(path, png);
}

void WritePngBehindUnusedChunks(const std::string& path)
{
    constexpr std::uint32_t kChunkBytes = 0x7FFF'FFFF; // the most that a chunk may hold
    constexpr int kNumChunks = 2;
    constexpr std::uint32_t kBlockBytes = 1 << 20;
    const char* const name = "juNk";
    auto checksum = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    const Bytes zeros(kBlockBytes);
    for (std::uint32_t done = 0; done < kChunkBytes; done += kBlockBytes)
        checksum = crc32(checksum, zeros.data(), std::min(kBlockBytes, kChunkBytes - done));

    auto png = MakePngStart();
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < kNumChunks; ++i)
    {
        AppendBigEndian(png, kChunkBytes);
        png.insert(png.end(), name, name + 4);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        file.seekp(kChunkBytes, std::ios::cur); // zeros that take no room
        png.clear();
        AppendBigEndian(png, static_cast<std::uint32_t>(checksum));
    }
    AppendOnePixelPngEnd(png);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file)
        throw std::runtime_error("Could not write " + path);
}

void WriteHonestPngNoise(const std::string& path, EPngForm form)
{
    const bool isPalette = form == EPngForm::kPaletteWithTransparency;
    const std::uint32_t width = isPalette ? kSide : 1;
    const std::uint32_t height = isPalette ? kSide : kMostPngSide;
    CPngEncoder encoder(path, width, height, isPalette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, isPalette);
    if (isPalette)
    {
        std::array<png_color, 256> greys{};
        std::array<png_byte, 256> opacities{};
        for (int index = 0; index < 256; ++index)
        {
            greys[index].red = greys[index].green = greys[index].blue = static_cast<png_byte>(index);
            opacities[index] = static_cast<png_byte>(255 - index);
        }
        png_set_PLTE(encoder.GetState(), encoder.GetInfo(), greys.data(), 256);
        png_set_tRNS(encoder.GetState(), encoder.GetInfo(), opacities.data(), 256, nullptr);
    }
    else
        png_set_flush(encoder.GetState(), 1);
    auto noise = MakeNoise();
    noise.resize(std::size_t{width} * height);
    encoder.Write(noise, width);
}

void WritePngBehindEmptyBlocks(const std::string& path, std::uint32_t width, std::uint32_t height,
                               std::size_t numBlockPairs)
{
    std::ofstream file(path, std::ios::binary);
    const auto start = MakePngStart(width, height);
    file.write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
    CImageDataWriter imageData(file);
    imageData.Write({0x78, 0x01}); // zlib's header
    constexpr std::size_t kPairsAtOnce = 1 << 16;
    const auto pairs = Repeat(kTwoEmptyDynamicBlocks, kPairsAtOnce);
    for (std::size_t done = 0; done < numBlockPairs; done += kPairsAtOnce)
        imageData.Write(done + kPairsAtOnce <= numBlockPairs ? pairs
                                                             : Repeat(kTwoEmptyDynamicBlocks, numBlockPairs - done));
    // Black rows without filters, and their check: zlib's stream of them but for its header.
    auto rows = Compress(Bytes(std::size_t{height} * (width + 1)));
    rows.erase(rows.begin(), rows.begin() + 2);
    imageData.Write(rows);
    imageData.End();
    if (!file)
        throw std::runtime_error("Could not write " + path);
}

void WritePngBehindChunks(const std::string& path, const char* name, const Bytes& body, int count)
{
    Bytes chunk;
    AppendChunk(chunk, name, body);
    auto png = MakePngStart();
    png.reserve(png.size() + chunk.size() * count + 64);
    for (int i = 0; i < count; ++i)
        png.insert(png.end(), chunk.begin(), chunk.end());
    AppendOnePixelPngEnd(png);
    WriteBytes(path, png);
}

void WriteJpegBehindApplicationData(const std::string& path)
{
    auto jpeg = MakeOnePixelJpeg();
    Bytes applicationData{0xFF, 0xE1, 0xFF, 0xFF};
    applicationData.resize(2 + 0xFFFF);
    for (int i = 0; i < 2; ++i)
        jpeg.insert(jpeg.begin() + 2, applicationData.begin(), applicationData.end());
    WriteWithTrailingBytes(path, jpeg);
}

void WriteJpegOfHeight0(const std::string& path)
{
    auto jpeg = MakeOnePixelJpeg();
    const Bytes frame{0xFF, 0xC0};
    const auto at = std::search(jpeg.begin(), jpeg.end(), frame.begin(), frame.end());
    at[5] = at[6] = 0;
    WriteWithTrailingBytes(path, jpeg);
}

void WriteArithmeticJpegNoise(const std::string& path, bool hasEmptyScans)
{
    auto jpeg = [] {
        CCompressor compressor(kSide, true);
        jpeg_simple_progression(&compressor.GetState());
        return compressor.WritePixels(MakeNoise());
    }();
    if (hasEmptyScans)
    {
        // A first scan of coefficients that earlier scans gave in full is legal, and one that codes nothing leaves
        // them as they are.
        CCompressor compressor(kSide, true);
        compressor.SetScans({{0, 0}, {1, 63}});
        AddScans(jpeg, compressor.WriteCoefficients([](int) { return 0; }), 93);
    }
    WriteBytes(path, jpeg);
}

void WriteArithmeticJpegOfMostDecisions(const std::string& path, bool hasRandomBits)
{
    CCompressor compressor(kSide, true);
    if (hasRandomBits)
    {
        std::mt19937 random(1);
        WriteBytes(path, compressor.WriteCoefficients([&](int) {
            const auto bits = random();
            const int magnitude = std::min<int>(kLargestCoefficient + (bits & (kLargestCoefficient - 1)), 32767);
            return (bits >> 16 & 1) != 0 ? -magnitude : magnitude;
        }));
        return;
    }
    // Sent again with the same precision, the scan of all coefficients but the first is legal.
    compressor.SetScans({{0, 0}, {1, 63}});
    auto jpeg = compressor.WriteCoefficients([](int) { return kLargestCoefficient + 1; });
    AddScans(jpeg, Bytes(jpeg), 3);
    WriteBytes(path, jpeg);
}

void WriteProgressiveJpegOfEndOfBandRuns(const std::string& path, bool hasRestarts)
{
    // Nine bands of seven coefficients make 100 scans. Each restart takes a byte of a scan and its marker: the 78
    // scans of seven bands of nine take 246 MB, below the 4 bytes a sample that a file may hold.
    CCompressor compressor(kSide, false);
    compressor.SetScans(hasRestarts ? MakeRefiningScans(7, 9) : MakeRefiningScans(9, 7));
    compressor.GetState().restart_interval = hasRestarts ? 1 : 0;
    WriteBytes(path, compressor.WriteCoefficients([](int) { return 0; }));
}

void WriteBaselineJpegOfLongestCodes(const std::string& path)
{
    constexpr int kMostCodedByLibjpeg = 1000; // of the largest category of 8-bit samples, whose codes take 26 bits
    CCompressor compressor(kSide, false);
    compressor.GetState().restart_interval = 1;
    WriteBytes(path, compressor.WriteCoefficients(
                         [](int k) { return k % 2 == 0 ? kMostCodedByLibjpeg : -kMostCodedByLibjpeg; }));
}

void WriteArithmeticJpegOfThinBands(const std::string& path)
{
    CCompressor compressor(kSide, true);
    compressor.SetScans(MakeRefiningScans(9, 1));
    WriteBytes(path, compressor.WriteCoefficients([](int) { return 0; }));
}
