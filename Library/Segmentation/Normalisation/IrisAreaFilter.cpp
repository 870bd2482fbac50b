/*
 * Measures how much of the iris ring can be seen. The pupil disc is erased from the iris disc,
 * both taken as circles of the boundaries' mean radii, and each remaining pixel is tested against
 * the eyelid rows of its column and the grey range. Apply returns the visible count and leaves the
 * ring's full count for GetAnnulusPixelCount, so Apply has to come first.
 */
#include "Segmentation/Normalisation/IrisAreaFilter.h"

#include "Segmentation/SegmentationError.h"
#include "Utils/Rasterise.h"

#include <limits>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// For each column, the last row hidden by the upper eyelid and the last row left visible by the lower one.
struct SEyelidRows
{
    // A missing eyelid gets a row that no pixel can fail: -1 lies above row 0, and the largest int
    // below the last row.
    SEyelidRows(const SSegmentationInfo& info, int width)
        : lastHidden(info.upperEyelidFound ? GetRowsOfParabola(info.upperEyelid, width) : std::vector<int>(width, -1)),
          lastVisible(info.lowerEyelidFound ? GetRowsOfParabola(info.lowerEyelid, width)
                                            : std::vector<int>(width, std::numeric_limits<int>::max()))
    {}

    // With lastHidden 10 and lastVisible 50, rows 11 to 50 are visible.
    bool AreVisible(int x, int y) const { return y > lastHidden[x] && y <= lastVisible[x]; }

    std::vector<int> lastHidden;
    std::vector<int> lastVisible;
};

} // namespace

int CIrisAreaFilter::Apply(const GreyView& eye, const SSegmentationInfo& info)
{
    return MakeMask(eye, info);
}

int CIrisAreaFilter::MakeMask(const GreyView& eye, const SSegmentationInfo& info)
{
    if (!info.pupilFound)
        VELNOR_THROW(CSegmentationError, "Cannot compute iris area without pupil information");
    if (!info.irisFound)
        VELNOR_THROW(CSegmentationError, "Cannot compute iris area without iris information");

    // Only the iris disc's box is held, not the whole image.
    CDiscMask ring(TruncateCircle(CCircle<double>(info.irisCentre, info.irisBoundary.GetMeanRadius())), eye.size());
    ring.Erase(TruncateCircle(CCircle<double>(info.pupilCentre, info.pupilBoundary.GetMeanRadius())));

    const SEyelidRows eyelids(info, eye.width());
    int numRingPixels = 0;
    int numVisiblePixels = 0;
    ring.ForEachPixel([&](int x, int y) {
        const int grey = eye(x, y);
        // Counted before the visibility test, so hidden pixels belong to the ring too.
        ++numRingPixels;
        numVisiblePixels += static_cast<int>(eyelids.AreVisible(x, y) && grey >= minimumGrey_ && grey <= maximumGrey_);
    });
    annulusPixelCount_ = numRingPixels;
    return numVisiblePixels;
}

} // namespace Velnor::Segmentation
