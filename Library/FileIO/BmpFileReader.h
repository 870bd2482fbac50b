#pragma once

#include "Utils/ImageTypes.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace Velnor::FileIO
{

/// Reads uncompressed 8-bit BMP files. A colour table that the header counts must be grey; without a count, a grey
/// table of 256 entries is applied, and else the pixel values stand for themselves. Every failure is a CFileIoError.
class CBmpFileReader
{
public:
    /// Reads and checks the header.
    explicit CBmpFileReader(std::string fileName);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    static int GetChannels() { return 1; }

    /// Fills a view of the image's size. Works once.
    void ReadImage(const GreyView& image);

private:
    void ReadHeader();
    void ReadFileHeader();
    void CheckSignature();
    void ReadDibHeader();
    void CheckDibHeaderSize() const;
    void ReadCoreHeader();
    void ReadInfoHeader();
    void SetLayout(std::int64_t width, std::int64_t height, unsigned planes, unsigned bitsPerPixel);
    void ReadColourTable();
    void ReadCountedColourTable();
    void ReadUncountedColourTable();
    std::optional<unsigned char> ReadGreyEntry();
    int GetColourTableEntrySize() const;
    void ReadRows(const GreyView& image);
    std::uint32_t ReadUnsigned(int numBytes);

    std::string fileName_;
    std::ifstream stream_;
    std::uint32_t pixelDataOffset_ = 0;
    std::uint32_t dibHeaderSize_ = 0;
    std::uint32_t coloursUsed_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool topDown_ = false;
    std::vector<unsigned char> greyOfIndex_;
};

} // namespace Velnor::FileIO
