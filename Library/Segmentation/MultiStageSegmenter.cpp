#include "Segmentation/MultiStageSegmenter.h"

#include "Segmentation/AdaptiveThresholdEdgeSegmenter.h"
#include "Segmentation/BoundProbes.h"
#include "Segmentation/Pupil/EdgePupilFinder.h"
#include "Segmentation/Pupil/RegionEdgePupilFinders.h"

namespace Velnor::Segmentation
{
namespace
{

struct SStage
{
    SEdgePupilFinderParameters (*getParameters)();
    double maxPupilFraction; ///< of the maximum iris radius
};

constexpr SStage kStages[] = {{GetStage1Parameters, 0.6}, {GetStage2Parameters, 0.5}, {GetStage3Parameters, 0.5}};

/// The stages give at most this many pupils an iris search in all, besides the 27 of each stage; with none left, the
/// cascade ends. Of 1,731 real images, on every road, none needed more than 12 in all, in an image enlarged to 1000 by
/// 750, and none of the others more than 4. On a picture of noisy targets each failed search costs nearly half as
/// much as a real eye's whole request.
constexpr std::size_t kMaxIrisSearchesOfARequest = 36;

} // namespace

template <typename TPupilFinder>
void CMultiStageSegmenter<TPupilFinder>::Segment(SSegmentationInfo& info, const GreyView& image)
{
    CheckImageSize(image);
    RunStages(info, image);
    info.method = GetName();
}

template <typename TPupilFinder>
void CMultiStageSegmenter<TPupilFinder>::RunStages(SSegmentationInfo& info, const GreyView& image)
{
    const auto maxIrisSearches = Bounds::Lift(kMaxIrisSearchesOfARequest);
    SIrisSearches irisSearches{maxIrisSearches, {}};
    for (const auto& stage : kStages)
    {
        pupilFinder_->SetParameters(stage.getParameters());
        pupilFinder_->SetMaxPupilRadius(maxIrisRadius_ * stage.maxPupilFraction);
        CAdaptiveThresholdEdgeSegmenter<TPupilFinder>(*pupilFinder_, maxIrisRadius_, irisSearches).Run(info, image);
        Bounds::Note(Bounds::EBound::kIrisSearchesOfARequest, image.size(), kMaxIrisSearchesOfARequest,
                     [&] { return maxIrisSearches - irisSearches.numLeft; });
        if (info.HasPupilAndIris() || irisSearches.numLeft == 0)
            return;
    }
}

template class CMultiStageSegmenter<CEdgePupilFinder>;
template class CMultiStageSegmenter<CROIEdgePupilFinder>;
template class CMultiStageSegmenter<CCentredSubImageEdgePupilFinder>;

} // namespace Velnor::Segmentation
