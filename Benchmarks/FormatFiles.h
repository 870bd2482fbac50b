#pragma once

// Files of the formats that the library reads without OpenJPEG: the costliest honest ones of 8192 by 8192, and ones
// that once cost far more than an honest file of their size. Each is written to a path; the large ones take little
// room on a disk.

#include <cstdint>
#include <string>
#include <vector>

/// Noise as a binary PGM, or as one of a sample a row, 1 by 2^26; as a text PGM of lines no longer than netpbm's, as
/// text of 8 bytes a sample, the most that a text sample may take, or of 7 with three comments after each sample.
enum class EPgmForm
{
    kBinary,
    kOneSampleARow,
    kText,
    kWideText,
    kCommentedText
};
void WriteNoisePgm(const std::string& path, EPgmForm form);

/// Noise as a PGX file.
void WriteNoisePgx(const std::string& path);

/// Noise of 1 by 2^26 pixels as a BMP, whose rows of one pixel take four bytes each.
void WriteBmpOfOnePixelARow(const std::string& path);

/// One pixel, after 300 compressed texts of 7.9 MB each.
void WritePngWithCompressedText(const std::string& path);

/// One pixel, after two chunks that nothing uses, of 2 GB each.
void WritePngBehindUnusedChunks(const std::string& path);

/// Honest noise as libpng writes it, the costliest PNG files: 8192 by 8192, interlaced, in a palette with
/// transparency, which the reader composes over black; or of one pixel a row, as many rows as libpng takes, flushed
/// after each.
enum class EPngForm
{
    kPaletteWithTransparency,
    kOnePixelARowFlushed
};
void WriteHonestPngNoise(const std::string& path, EPngForm form);

/// The most rows or columns that libpng takes.
constexpr std::uint32_t kMostPngSide = 1'000'000;

/// Black, whose zlib stream holds `numBlockPairs` pairs of empty dynamic blocks, 23 bytes, before the rows.
void WritePngBehindEmptyBlocks(const std::string& path, std::uint32_t width, std::uint32_t height,
                               std::size_t numBlockPairs);

/// One pixel, after `count` copies of a chunk.
void WritePngBehindChunks(const std::string& path, const char* name, const std::vector<unsigned char>& body, int count);

/// One pixel, whose frame header follows two segments of 64 KB of application data; then 800 MB that no reader needs.
void WriteJpegBehindApplicationData(const std::string& path);

/// The same without the application data, and of height 0.
void WriteJpegOfHeight0(const std::string& path);

/// Noise, progressive and arithmetic coded, at the best quality: the costliest honest JPEG file. With 93 more scans
/// that are legal and code nothing, to make 99.
void WriteArithmeticJpegNoise(const std::string& path, bool hasEmptyScans);

/// Every coefficient but the first as large as libjpeg takes it, and arithmetic coded: in four legal scans of them
/// all, whose decisions are certain but for the signs; or in one scan, whose lower bits are random.
void WriteArithmeticJpegOfMostDecisions(const std::string& path, bool hasRandomBits);

/// Every coefficient 0, progressive, in 100 scans that each pass over every block: nine bands of seven coefficients,
/// each refined bit by bit in ten scans that look at every coefficient of the band; or in 78 scans of seven bands with
/// a restart at every block.
void WriteProgressiveJpegOfEndOfBandRuns(const std::string& path, bool hasRestarts);

/// Every coefficient of the longest codes of libjpeg's tables, with a restart at every block.
void WriteBaselineJpegOfLongestCodes(const std::string& path);

/// Every coefficient 0, arithmetic coded, in 100 scans: bands of one coefficient each, refined bit by bit.
void WriteArithmeticJpegOfThinBands(const std::string& path);
