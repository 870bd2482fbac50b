#include "FileIO/ImageLimits.h"

#include "FileIO/FileIoError.h"

namespace Velnor::FileIO
{
namespace
{

// Noise of 8192 by 8192, coded without loss by OpenJPEG in code-blocks of 16 by 16, took 13.1 s to read; every
// reading, however small its image, may take a millisecond.
constexpr double kHonestNsPerSample = 200.0;
constexpr double kFixedNs = 1e6;

} // namespace

double GetMostReadingNs(double numSamples)
{
    return kHonestNsPerSample * numSamples + kFixedNs;
}

void CheckClaimedSize(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        VELNOR_THROW(CFileIoError, "Invalid size");
    if (width > kMaxFilePixels / height)
        VELNOR_THROW(CFileIoError, "Image is too large: " + std::to_string(width) + "x" + std::to_string(height));
}

void CheckSizeToWrite(const GreyView& image)
{
    if (image.width() < 1 || image.height() < 1)
        VELNOR_THROW(CFileIoError, "Invalid image size");
}

} // namespace Velnor::FileIO
