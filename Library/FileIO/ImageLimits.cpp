#include "FileIO/ImageLimits.h"

#include "FileIO/FileIoError.h"

namespace Velnor::FileIO
{
namespace
{

// The costliest honest files in time, noise of 8192 by 8192 read as a host reads it, the header and then the pixels:
// coded by OpenJPEG in code-blocks of 16 by 16 and ten layers of the 9-7 wavelet, 12.1 s a reading; as a progressive
// arithmetic-coded JPEG at the best quality, 9.4 s, which the bound of its scans, all that can be known of it before
// they are decoded, counts as 13.3 s. 2^26 samples may take 13.4 s...
constexpr double kHonestNsPerSample = 200.0;
/// ...and every reading a second more, however small its image: files of a few million pixels in the smallest tiles,
/// precincts and code-blocks cost more for their size, and take no harmful time.
constexpr double kFixedNs = 1e9;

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
