/*
 * Looks for the iris boundary in a polar image that is unwrapped once about the rounded pupil
 * centre. The plain polar image is tried first, then filtered copies, each made from the plain one
 * and not from the copy before it. The first boundary that passes the plausibility test ends the
 * search. The attempts share irisContour_ and the record's iris boundary and centre, and a
 * rejected attempt clears all three.
 */
#include "Segmentation/Iris/EdgeIrisFinder.h"

#include "ImageFilter/ClaheFilter.h"
#include "ImageFilter/MedianFilter.h"
#include "Segmentation/Iris/UnwrapIrisBoundaryFinder.h"
#include "Segmentation/PolarImage.h"
#include "Segmentation/SegmentationError.h"
#include "Segmentation/StandardImageSize.h"

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// Pupil radius over iris radius must lie strictly inside the band for the pupil's size.
struct SRatioBand
{
    double minimum;
    double maximum;
};

constexpr int kSmallPupilRadius = 36;
constexpr int kLargePupilRadius = 64;
constexpr SRatioBand kSmallPupilBand{0.11, 0.59};
constexpr SRatioBand kMediumPupilBand{0.21, 0.65};
constexpr SRatioBand kLargePupilBand{0.2595, 0.6995};

/// The centres may be a quarter of the difference of the radii apart.
constexpr double kMinEccentricity = 0.6;

constexpr int kNumClaheRegions = 4;

} // namespace

void CEdgeIrisFinder::SetDefaults()
{
    // With one median size and one clip limit, a pupil costs at most three boundary searches.
    // SetMaxIrisRadius replaces the upper radius, so it must come after these defaults.
    minIrisRadius_ = 70;
    maxIrisRadius_ = 210;
    medianSizes_ = {13};
    claheClipLimits_ = {2.0};
}

void CEdgeIrisFinder::Segment(SSegmentationInfo& info, const GreyView& image)
{
    // Reset before the checks, so that the record claims no iris if one of them throws.
    info.irisFound = false;
    irisContour_.Clear();
    if (!info.pupilFound)
        VELNOR_THROW(CSegmentationError, "Cannot find iris without pupil information");
    if (!FitsStandardSize(image))
        VELNOR_THROW(CSegmentationError, "Cannot operate on images of the given size");

    // FindIris must run first, as it fills the boundary whose mean radius is then tested.
    info.irisFound = FindIris(info, GetRoundedPupil(info), image) && info.irisBoundary.GetMeanRadius() > 0.0;
    if (info.irisFound)
        info.method += std::string("+") + GetName();
}

CCircle<int> CEdgeIrisFinder::GetRoundedPupil(const SSegmentationInfo& info)
{
    // CAdaptiveThresholdEdgeSegmenter recognises repeated pupils by this same rounding. If the
    // search took anything finer from the record, skipping a pupil that failed before could lose
    // an iris.
    return CircleToInt(CCircle<double>(info.GetPupilContour()));
}

bool CEdgeIrisFinder::FindIris(SSegmentationInfo& info, const CCircle<int>& pupil, const GreyView& image)
{
    const auto polar = UnwrapAbout(image, pupil.GetCentre());
    if (FindIrisInImage(info, polar, pupil))
        return true;
    for (const int size : medianSizes_)
        if (FindIrisAfterMedian(info, polar, pupil, size))
            return true;
    for (const double limit : claheClipLimits_)
        if (FindIrisAfterClahe(info, polar, pupil, limit))
            return true;
    return false;
}

namespace
{

// The search and both filters take their limits from here, so that the pixels named to a filter
// are those that the search reads.
CUnwrapIrisBoundaryFinder MakeBoundaryFinder()
{
    return {kIrisMinOffset, kIrisMaxRadius, kIrisMaxSideDifference};
}

} // namespace

bool CEdgeIrisFinder::FindIrisInImage(SSegmentationInfo& info, const GreyImage& polar, const CCircle<int>& pupil)
{
    MakeBoundaryFinder().Find(irisContour_, info.irisBoundary, info.irisCentre, polar, pupil);
    // IsValidIris fits a circle to the contour, so an empty one is not passed to it.
    if (!irisContour_.IsEmpty() && !IsValidIris(irisContour_, pupil))
    {
        // The empty contour is what reports the failure to FindIris, which then goes on to the
        // next copy.
        irisContour_.Clear();
        info.irisBoundary = {};
        info.irisCentre = {};
    }
    return !irisContour_.IsEmpty();
}

bool CEdgeIrisFinder::FindIrisAfterMedian(SSegmentationInfo& info, const GreyImage& polar, const CCircle<int>& pupil,
                                          int windowSize)
{
    // The search reads a band of rows on the two sides only, and a median of 13 by 13 is nearly half of what a failed
    // search costs.
    GreyImage smoothed;
    ImageFilter::CMedianFilter(windowSize, windowSize)
        .Apply(smoothed, polar, MakeBoundaryFinder().GetPixelsRead(pupil.GetRadius(), polar.height()));
    return FindIrisInImage(info, smoothed, pupil);
}

bool CEdgeIrisFinder::FindIrisAfterClahe(SSegmentationInfo& info, const GreyImage& polar, const CCircle<int>& pupil,
                                         double clipLimit)
{
    GreyImage enhanced;
    ImageFilter::CClaheFilter(kNumClaheRegions, kNumClaheRegions, clipLimit)
        .Apply(enhanced, polar, MakeBoundaryFinder().GetPixelsRead(pupil.GetRadius(), polar.height()));
    return FindIrisInImage(info, enhanced, pupil);
}

bool CEdgeIrisFinder::IsValidIris(const CContour<double>& contour, const CCircle<int>& pupil) const
{
    const auto inner = CircleToDouble(pupil);
    const CCircle<double> iris(contour);
    // The radius limits are exclusive: by default an iris of exactly 70 or 210 is refused.
    return iris.GetRadius() > minIrisRadius_ && iris.GetRadius() < maxIrisRadius_ && IsValidRadiusRatio(inner, iris) &&
           inner.IsNestedWith(iris) && inner.GetEccentricity(iris) > kMinEccentricity;
}

bool CEdgeIrisFinder::IsValidRadiusRatio(const CCircle<double>& pupil, const CCircle<double>& iris)
{
    // Radii of exactly 36 and 64 stay in the medium band. A pupil of 30 in an iris of 100 has the
    // ratio 0.3 and passes the small band; in an iris of 50 it has 0.6 and fails.
    auto band = kMediumPupilBand;
    if (pupil.GetRadius() < kSmallPupilRadius)
        band = kSmallPupilBand;
    else if (pupil.GetRadius() > kLargePupilRadius)
        band = kLargePupilBand;
    const double ratio = pupil.GetRadius() / iris.GetRadius();
    return ratio > band.minimum && ratio < band.maximum;
}

} // namespace Velnor::Segmentation
