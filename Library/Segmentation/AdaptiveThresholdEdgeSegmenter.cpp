#include "Segmentation/AdaptiveThresholdEdgeSegmenter.h"

#include "Segmentation/Iris/EdgeIrisFinder.h"
#include "Segmentation/Pupil/EdgePupilFinder.h"
#include "Segmentation/Pupil/RegionEdgePupilFinders.h"
#include "Segmentation/Pupil/UnwrapPupilBoundaryRefine.h"
#include "Utils/CircleFitting.h"

#include <set>
#include <tuple>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// A stage gives at most this many distinct pupils an iris search, and then ends as when its candidates run out. In
/// 604 real eyes, on every road, no stage searched more than 3 pupils, and none found its iris later than at the 2nd.
/// A picture of many dark discs gives a stage hundreds, each a failed search of a few milliseconds: with this bound,
/// and that of the request's stages together, its request costs about 26 times that of a real eye, not hundreds.
constexpr std::size_t kMaxIrisSearches = 8;

} // namespace

template <typename TPupilFinder>
void CAdaptiveThresholdEdgeSegmenter<TPupilFinder>::Segment(SSegmentationInfo& info, const GreyView& image)
{
    CheckImageSize(image);
    SegmentPupilAndIris(info, image);
    Describe(info, image);
}

template <typename TPupilFinder>
void CAdaptiveThresholdEdgeSegmenter<TPupilFinder>::SegmentPupilAndIris(SSegmentationInfo& info,
                                                                        const GreyView& image) const
{
    std::vector<CContour<int>> contours;
    pupilFinder_.Find(contours, image);
    std::vector<SCircleCandidate> candidates;
    FitCircles(candidates, contours);

    // Each edge threshold finds the same pupils again, and an iris search that has failed would fail again.
    std::set<std::tuple<int, int, int>> triedPupils;
    CPolarRefinements refinements;
    SSegmentationInfo work;
    for (const auto& candidate : candidates)
    {
        if (triedPupils.size() == kMaxIrisSearches || irisSearches_.numLeft == 0 ||
            !RefinePupilBoundary(work.pupilCentre, work.pupilBoundary, candidate, image, refinements))
            break;
        if (!(work.pupilBoundary.GetMeanRadius() > 0.0))
            continue;
        work.pupilFound = true;
        const auto pupil = CEdgeIrisFinder::GetRoundedPupil(work);
        const std::tuple key{pupil.GetX(), pupil.GetY(), pupil.GetRadius()};
        if (!triedPupils.insert(key).second || irisSearches_.failedPupils.count(key) != 0)
            continue;

        --irisSearches_.numLeft;
        CEdgeIrisFinder irisFinder;
        irisFinder.SetMaxIrisRadius(maxIrisRadius_);
        irisFinder.Run(work, image);
        if (work.irisFound)
            break;
        irisSearches_.failedPupils.insert(key);
    }
    info = work;
}

template class CAdaptiveThresholdEdgeSegmenter<CEdgePupilFinder>;
template class CAdaptiveThresholdEdgeSegmenter<CROIEdgePupilFinder>;
template class CAdaptiveThresholdEdgeSegmenter<CCentredSubImageEdgePupilFinder>;

} // namespace Velnor::Segmentation
