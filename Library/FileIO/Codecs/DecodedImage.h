#pragma once

#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace Velnor::FileIO
{

using Bytes = std::vector<unsigned char>;

enum class EColourSpace
{
    kGrey,
    kRgb,
    kOther
};

/// What every codec delivers.
struct SDecodedImage
{
    SDecodedImage() = default;

    /// All samples 0.
    /// @throws CFileIoError, before anything is allocated, unless the size is acceptable
    SDecodedImage(std::int64_t claimedWidth, std::int64_t claimedHeight, std::size_t numComponents, EColourSpace space)
        : width(static_cast<int>(claimedWidth)), height(static_cast<int>(claimedHeight)), colourSpace(space)
    {
        CheckClaimedSize(claimedWidth, claimedHeight);
        components.resize(numComponents);
        for (auto& component : components)
            component.resize(static_cast<std::size_t>(width) * height);
        numComponents_ = static_cast<int>(numComponents);
    }

    /// An image whose header shows that its components cannot make one grey channel: two, or more than three. It is
    /// not decoded, and has no samples.
    static SDecodedImage MakeUndecoded(int width, int height, int numComponents)
    {
        SDecodedImage image;
        image.width = width;
        image.height = height;
        image.numComponents_ = numComponents;
        return image;
    }

    static bool CanBecomeGrey(int numComponents) { return numComponents == 1 || numComponents == 3; }

    int GetNumComponents() const { return numComponents_; }

    /// Fills row y from samples that come pixel by pixel, a sample of each component in turn.
    void StoreRow(std::size_t y, const unsigned char* samples)
    {
        const std::size_t numComponents = components.size();
        for (std::size_t component = 0; component < numComponents; ++component)
        {
            unsigned char* const row = &components[component][y * width];
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
                row[x] = samples[x * numComponents + component];
        }
    }

    /// Three equal colour components become one.
    void MakeGrey()
    {
        components.resize(1);
        numComponents_ = 1;
    }

    int width = 0;
    int height = 0;
    EColourSpace colourSpace = EColourSpace::kGrey;
    std::vector<Bytes> components; ///< each of width times height samples, top row first; none if undecoded

private:
    int numComponents_ = 0;
};

/// An image file open for reading, at its start.
struct SInputFile
{
    std::FILE* file;
    std::int64_t size;
};

/// A codec for reading. `decode` gives nothing for a damaged file, and throws CFileIoError for one that is refused.
struct SFormat
{
    bool (*recognises)(const Bytes& start);
    std::optional<SDecodedImage> (*decode)(const SInputFile& file);
};

inline bool StartsWith(const Bytes& file, std::string_view signature)
{
    return file.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), file.begin(),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

/// Deeper samples have no 8-bit grey value. Signed ones of 8 bits keep their bits.
inline void CheckSampleFormat(bool isWithin8Bits)
{
    if (!isWithin8Bits)
        VELNOR_THROW(CFileIoError, "Only 8bpp images supported");
}

} // namespace Velnor::FileIO
