#include "Segmentation/MultiStageSegmenter.h"

#include "Segmentation/AdaptiveThresholdEdgeSegmenter.h"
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
    for (const auto& stage : kStages)
    {
        pupilFinder_->SetParameters(stage.getParameters());
        pupilFinder_->SetMaxPupilRadius(maxIrisRadius_ * stage.maxPupilFraction);
        CAdaptiveThresholdEdgeSegmenter<TPupilFinder>(*pupilFinder_, maxIrisRadius_).Run(info, image);
        if (info.HasPupilAndIris())
            return;
    }
}

template class CMultiStageSegmenter<CEdgePupilFinder>;
template class CMultiStageSegmenter<CROIEdgePupilFinder>;
template class CMultiStageSegmenter<CCentredSubImageEdgePupilFinder>;

} // namespace Velnor::Segmentation
