#pragma once

#include "FileIO/File.h"
#include "Utils/ImageTypes.h"

#include <array>
#include <optional>
#include <string>

struct png_struct_def;
struct png_info_def;

namespace Velnor::FileIO
{

/// Reads PNG files of one 8-bit channel. A palette file gives its grey levels, or its indices if the palette holds a
/// colour, unless it has a transparency chunk: such files are composed over their background, or over black. Chunks
/// that are not needed for the pixels are passed over. Every failure is a CFileIoError.
class CPngFileReader
{
public:
    /// Reads and checks the header.
    explicit CPngFileReader(const std::string& fileName);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    static int GetChannels() { return 1; }

    /// Fills a view of the image's size. Works once.
    void ReadImage(const GreyView& image);

    /// Releases the decoder and closes the file.
    void Cleanup();

private:
    struct SDecoder
    {
        SDecoder() = default;
        SDecoder(const SDecoder&) = delete;
        SDecoder& operator=(const SDecoder&) = delete;
        ~SDecoder();

        /// Adds work to the count, and notes whether it is more than the size known so far allows.
        void Count(double ns);

        /// What the size known so far allows.
        double GetMostNs() const;

        png_struct_def* png = nullptr;
        png_info_def* info = nullptr;
        FilePtr file;
        double numNs = 0;                   ///< of the work counted, from the signature on
        double mostNs = 0;                  ///< that the size known so far allows
        std::size_t numBytesAfterImage = 0; ///< of image data, read after the last row
        bool isTooLong = false;
    };

    /// libpng's reading, counted.
    static void ReadCounted(png_struct_def* png, unsigned char* data, std::size_t length);

    void Init();
    void ReadHeader();
    void FollowImageData();
    void RequestComposition() const;
    std::optional<std::array<unsigned char, 256>> GetGreyPalette() const;
    void ReadGreyRows(const GreyView& image);
    void ReadColourRows(const GreyView& image, std::size_t rowBytes);

    template <typename Calls>
    void Decode(const char* failure, const Calls& calls);

    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<SDecoder> decoder_;
};

} // namespace Velnor::FileIO
