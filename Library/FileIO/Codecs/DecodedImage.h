#pragma once

#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"

#include <algorithm>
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
    }

    int width = 0;
    int height = 0;
    EColourSpace colourSpace = EColourSpace::kGrey;
    std::vector<Bytes> components; ///< each of width times height samples, top row first
};

/// A codec for reading. `decode` gives nothing for a damaged file, and throws CFileIoError for one that is refused.
struct SFormat
{
    bool (*recognises)(const Bytes& start);
    std::optional<SDecodedImage> (*decode)(const Bytes& file);
};

inline bool StartsWith(const Bytes& file, std::string_view signature)
{
    return file.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), file.begin(),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

/// Deeper samples, and signed ones, have no 8-bit grey value.
inline void CheckSampleFormat(bool isUnsignedWithin8Bits)
{
    if (!isUnsignedWithin8Bits)
        VELNOR_THROW(CFileIoError, "Only 8bpp images supported");
}

} // namespace Velnor::FileIO
