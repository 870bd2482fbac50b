/*
 * Blanks bright blobs in a grey image so that their edges don't reach the eyelid search. Each
 * round thresholds relative to the mean, traces and ranks the blobs, and clears a square over the
 * largest; the next round starts from the changed image, whose mean can only have dropped, so
 * fainter spots may now pass.
 */
#include "Segmentation/Normalisation/BrightSpots.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/BlobScanner.h"
#include "Utils/Contour.h"
#include "Utils/Rasterise.h"

#include <numeric>

namespace Velnor::Segmentation
{

using namespace Utils;
using ImageFilter::CBlobScanner;

namespace
{

constexpr int kNumRounds = 5;
constexpr int kBrightnessOffset = 80;
constexpr int kMaxThreshold = 250;

constexpr int kMaxTraceLength = 4000;
constexpr double kMinBlobArea = 10.0;
constexpr std::size_t kMaxBlobs = 100;
constexpr std::size_t kNumReported = 5;

/// The columns are those of the set pixels without their last row, so a blob in that row alone may not be met. The
/// pixels of the image's border count as unset, as the scan takes them.
vigra::Rect2D GetScanBox(const GreyImage& mask)
{
    const auto all = Image::GetBoundingBox(mask, vigra::Rect2D(1, 1, mask.width() - 1, mask.height() - 1));
    const auto upper = Image::GetBoundingBox(mask, {all.left(), all.top(), all.right(), all.bottom() - 1});
    if (upper.isEmpty())
        return {0, all.top(), mask.size().x, all.bottom()};
    return {upper.left() - 1, all.top(), upper.right(), all.bottom()};
}

void SortBlobsByArea(std::vector<SPolygonStatistics>& blobs)
{
    // A stable sort, so that blobs of equal area stay in the order of the scan.
    std::stable_sort(blobs.begin(), blobs.end(), [](const auto& a, const auto& b) { return a.area > b.area; });
}

} // namespace

std::vector<SBrightSpot> FindLargestBlobs(const GreyImage& mask)
{
    CBlobScanner scanner(mask);
    scanner.SetScanBox(GetScanBox(mask));
    std::vector<SPolygonStatistics> blobs;
    CContour<int> outline;
    // Blobs too small to be kept don't count towards the limit of 100, but once it is reached,
    // later blobs are not looked at, however large.
    while (blobs.size() < kMaxBlobs && scanner.FindNextStart())
    {
        scanner.TraceBoundary(outline, false, kMaxTraceLength);
        const auto blob = outline.MeasurePolygon();
        // The outline runs through pixel centres, so a square of 4 by 4 pixels measures 9 and is
        // dropped, while one of 5 by 5 measures 16 and stays.
        if (blob.area > kMinBlobArea)
            blobs.push_back(blob);
    }
    SortBlobsByArea(blobs);

    std::vector<SBrightSpot> spots(std::min(blobs.size(), kNumReported));
    for (std::size_t i = 0; i < spots.size(); ++i)
        spots[i] = {TruncatePoint(blobs[i].centroid), Truncate(blobs[i].area)};
    return spots;
}

std::vector<SBrightSpot> FindBrightSpots(const GreyImage& image, int offset)
{
    const int mean = std::accumulate(image.begin(), image.end(), 0) / static_cast<int>(GetNumPixels(image));
    GreyImage bright;
    // A mean of 100 gives a threshold of 180. From a mean of 170 upwards the cap holds it at 250,
    // which also keeps it within a byte.
    Image::ThresholdAtOrAbove(bright, image, static_cast<unsigned char>(std::min(mean + offset, kMaxThreshold)));
    return FindLargestBlobs(bright);
}

void RemoveBrightSpots(GreyImage& image)
{
    for (int round = 0; round < kNumRounds; ++round)
    {
        const auto spots = FindBrightSpots(image, kBrightnessOffset);
        if (spots.empty())
            return;
        // A spot of area 100 has a half width of 5, so a box of 10 by 10 pixels is cleared.
        for (const auto& spot : spots)
            ClearBox(image, spot.centre, RoundToInt(std::sqrt(spot.size) * 0.5));
    }
}

void ClearBox(GreyImage& image, const SPoint2D<int>& centre, int half)
{
    for (int y = centre.y - half; y < centre.y + half; ++y)
        DrawHorizontalSpan<unsigned char>(image, centre.x - half, centre.x + half - 1, y, 0);
}

} // namespace Velnor::Segmentation
