#include "FormatFiles.h"

#include <zlib.h>

#include <cstdio> // jpeglib.h needs it first

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

/// The signature and the header of one grey pixel.
Bytes MakeOnePixelPngStart()
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, 1);
    AppendBigEndian(header, 1);
    Append(header, {8, 0, 0, 0, 0}); // 8 bits of grey
    AppendChunk(png, "IHDR", header);
    return png;
}

void AppendOnePixelPngEnd(Bytes& png)
{
    AppendChunk(png, "IDAT", Compress({0, 7}));
    AppendChunk(png, "IEND", {});
}

// JPEG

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

    /// Scans of one band each, of all coefficients but the first unless `ss` is 0, at full precision.
    void SetScans(std::initializer_list<std::pair<int, int>> bands)
    {
        scans_.clear();
        for (const auto& [ss, se] : bands)
        {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.Ss = ss;
            scan.Se = se;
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
    const std::string header = form == EPgmForm::kBinary ? "P5\n8192 8192\n255\n" : "P2\n8192 8192\n255\n";
    Bytes file(header.begin(), header.end());
    if (form == EPgmForm::kBinary)
        file.insert(file.end(), noise.begin(), noise.end());
    else
    {
        constexpr std::size_t kMaxLine = 70; // netpbm's
        std::size_t lineStart = file.size();
        char text[16];
        for (std::size_t i = 0; i < kNumSamples; ++i)
        {
            const int size = std::snprintf(text, sizeof text, form == EPgmForm::kText ? "%d" : "%7d ", noise[i]);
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

void WritePngWithCompressedText(const std::string& path)
{
    auto png = MakeOnePixelPngStart();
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

    auto png = MakeOnePixelPngStart();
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
