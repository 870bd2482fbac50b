#include "Segmentation/AdaptiveThresholdEdgeSegmenter.h"

#include "Segmentation/BoundProbes.h"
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

/// A stage gives at most this many distinct pupils an iris search, and then ends as when its candidates run out. Of
/// 1,731 real images, on every road, no stage searched more than 9 pupils, in an image enlarged to 1000 by 750, and
/// none of the others more than 3. A picture of many dark discs gives a stage hundreds, each a failed search of most
/// of a millisecond.
constexpr std::size_t kMaxIrisSearches = 27;

/// What a stage has needed when it gives `candidate` an iris search: after its last one, nothing that the stage does
/// changes its result.
void NoteIrisSearch(const vigra::Size2D& size, const std::vector<CContour<int>>& ranked,
                    const SCircleCandidate& candidate, const CPolarRefinements& refinements, std::size_t numTriedPupils)
{
    using Bounds::EBound;
    // A candidate stands for the first of its run of near contours.
    Bounds::Note(EBound::kRankedCandidates, size, CEdgePupilFinder::kMaxRankedCandidates, [&] {
        const auto contour = std::find_if(ranked.begin(), ranked.end(), [&](const auto& other) {
            return std::equal(other.begin(), other.end(), candidate.contour.begin(), candidate.contour.end());
        });
        return contour - ranked.begin() + 1;
    });
    Bounds::Note(EBound::kPolarRefinements, size, CPolarRefinements::kMaxCircles,
                 [&] { return refinements.GetNumCircles(); });
    Bounds::Note(EBound::kIrisSearchesOfAStage, size, kMaxIrisSearches, [&] { return numTriedPupils; });
}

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
        if (triedPupils.size() == Bounds::Lift(kMaxIrisSearches) || irisSearches_.numLeft == 0 ||
            !RefinePupilBoundary(work.pupilCentre, work.pupilBoundary, candidate, image, refinements))
            break;
        if (!(work.pupilBoundary.GetMeanRadius() > 0.0))
            continue;
        work.pupilFound = true;
        const auto pupil = CEdgeIrisFinder::GetRoundedPupil(work);
        const std::tuple key{pupil.GetX(), pupil.GetY(), pupil.GetRadius()};
        if (!triedPupils.insert(key).second || irisSearches_.failedPupils.count(key) != 0)
            continue;

        NoteIrisSearch(image.size(), contours, candidate, refinements, triedPupils.size());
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
