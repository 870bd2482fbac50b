#include "Segmentation/Normalisation/IrisAreaFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/SegmentationError.h"
#include "Utils/Rasterise.h"

#include <numeric>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

int CountPixels(const GreyImage& mask)
{
    return std::accumulate(mask.begin(), mask.end(), 0);
}

void EraseEyelids(GreyImage& mask, const SSegmentationInfo& info)
{
    if (info.upperEyelidFound)
        FillAboveParabola(mask, info.upperEyelid, 0);
    if (info.lowerEyelidFound)
    {
        GreyImage aboveLower(mask.size());
        FillAboveParabola(aboveLower, info.lowerEyelid, 1);
        Image::CombineMasksAnd(mask, mask, aboveLower);
    }
}

} // namespace

int CIrisAreaFilter::Apply(const GreyView& eye, const SSegmentationInfo& info)
{
    GreyImage mask;
    return MakeMask(mask, eye, info);
}

int CIrisAreaFilter::MakeMask(GreyImage& mask, const GreyView& eye, const SSegmentationInfo& info)
{
    if (!info.pupilFound)
        VELNOR_THROW(CSegmentationError, "Cannot compute iris area without pupil information");
    if (!info.irisFound)
        VELNOR_THROW(CSegmentationError, "Cannot compute iris area without iris information");

    mask.resize(eye.width(), eye.height(), 0);
    DrawFilledCircle(mask, {info.irisCentre, info.irisBoundary.GetMeanRadius()}, 1);
    DrawFilledCircle(mask, {info.pupilCentre, info.pupilBoundary.GetMeanRadius()}, 0);
    annulusPixelCount_ = CountPixels(mask);

    EraseEyelids(mask, info);
    GreyImage inRange;
    Image::ThresholdBetween(inRange, eye, RoundToGrey(minimumGrey_), RoundToGrey(maximumGrey_));
    Image::CombineMasksAnd(mask, mask, inRange);
    return CountPixels(mask);
}

} // namespace Velnor::Segmentation
