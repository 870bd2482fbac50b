#pragma once

// Files of the formats that the library reads without OpenJPEG: the costliest honest ones of 8192 by 8192, and ones
// that once cost far more than an honest file of their size. Each is written to a path; the large ones take little
// room on a disk.

#include <string>

/// Noise as a binary PGM, as a text PGM of lines no longer than netpbm's, or as text of 8 bytes a sample, the most
/// that a text sample may take.
enum class EPgmForm
{
    kBinary,
    kText,
    kWideText
};
void WriteNoisePgm(const std::string& path, EPgmForm form);

/// One pixel, after 300 compressed texts of 7.9 MB each.
void WritePngWithCompressedText(const std::string& path);

/// One pixel, after two chunks that nothing uses, of 2 GB each.
void WritePngBehindUnusedChunks(const std::string& path);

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
