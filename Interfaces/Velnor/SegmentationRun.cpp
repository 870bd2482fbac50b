#include "SegmentationRun.h"

#include "Boundary.h"
#include "Segmentation/MultiStageSegmenter.h"
#include "Segmentation/Normalisation/IrisAreaFilter.h"
#include "Segmentation/Normalisation/MaskedImageEyelidFinder.h"
#include "Segmentation/Normalisation/NormImageFilter.h"
#include "Segmentation/Pupil/RegionEdgePupilFinders.h"
#include "Segmentation/Reflection/SpecRefSegmenter.h"
#include "Segmentation/StandardImageSize.h"
#include "Segmentation/StdResampleDecorator.h"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace VELImpl
{

using namespace Velnor::Segmentation;
using Velnor::Utils::Round;
using Velnor::Utils::Truncate;

namespace
{

// Black is masked, and brighter pixels are highlights.
constexpr int kDarkestVisible = 1;
constexpr int kBrightestVisible = 240;

template <typename PupilFinder, typename... Arguments>
std::unique_ptr<CSegmenterBase> CreateMultiStageSegmenter(const Arguments&... arguments)
{
    return std::make_unique<CMultiStageSegmenter<PupilFinder>>(boost::make_shared<PupilFinder>(arguments...));
}

std::unique_ptr<CSegmenterBase> CreateIsoSegmenter()
{
    return CreateMultiStageSegmenter<CCentredSubImageEdgePupilFinder>();
}

bool RunSegmenterAndNormalise(GreyImage& normalised, SSegmentationInfo& info, CSegmenterBase& segmenter,
                              const GreyView& eye)
{
    return ResultOr(false, [&] {
        segmenter.Run(info, eye);
        if (!info.HasPupilAndIris())
            return false;
        NormaliseFromSegmentation(normalised, info, eye);
        return true;
    });
}

bool RunKV3TSegmentation(GreyImage& normalised, SSegmentationInfo& info, const GreyView& eye)
{
    if (!HasStandardSize(eye))
        throw std::invalid_argument("All KV3T images must have size 640 x 480.");
    return ResultOr(false, [&] {
        if (!SegmentKV3TImage(info, eye))
            return false;
        NormaliseFromSegmentation(normalised, info, eye);
        return true;
    });
}

/// The eyelids of a masked image are read from its paint, not searched in the normalised image.
bool SegmentIsoType7Image(GreyImage& normalised, SSegmentationInfo& info, const GreyView& eye)
{
    return ResultOr(false, [&] {
        CreateIsoSegmenter()->Run(info, eye);
        if (!info.HasPupilAndIris())
            return false;

        CMaskedImageEyelidFinder eyelids(eye);
        info.upperEyelidFound = eyelids.IsUpperEyelidFound();
        info.upperEyelid = eyelids.GetUpperEyelid();
        info.lowerEyelidFound = eyelids.IsLowerEyelidFound();
        info.lowerEyelid = eyelids.GetLowerEyelid();

        CNormImageFilter filter(info.GetPupilContour(), info.GetIrisContour(), false);
        filter.SetUpperEyelid(info.upperEyelid);
        filter.SetLowerEyelid(info.lowerEyelid);
        filter.Apply(normalised, eye);
        return true;
    });
}

bool RunChosenRoad(GreyImage& normalised, SSegmentationInfo& info, const GreyView& eye, int captureDevice,
                   int imageType, const vigra::Rect2D& roi)
{
    if (imageType == VEL::kIsoMaskedImage)
        return SegmentIsoType7Image(normalised, info, eye);
    if (imageType == VEL::kIsoCroppedImage)
        return RunSegmenterAndNormalise(normalised, info, *CreateIsoSegmenter(), eye);
    if (captureDevice == VEL::kAnyCamera)
        return RunSegmenterAndNormalise(normalised, info, *CreateStandardSegmenter(roi, eye.width(), eye.height()),
                                        eye);
    if (captureDevice == VEL::kKV3TCamera)
        return RunKV3TSegmentation(normalised, info, eye);
    throw std::invalid_argument("Invalid capture device");
}

} // namespace

bool RunSegmentation(GreyImage& normalised, SSegmentationInfo& info, double& irisAreaPercentage, const GreyView& eye,
                     int captureDevice, int imageType, const vigra::Rect2D& roi)
{
    irisAreaPercentage = -1.0;
    if (!RunChosenRoad(normalised, info, eye, captureDevice, imageType, roi))
        return false;
    irisAreaPercentage = GetIrisAreaPercentage(eye, info);
    return true;
}

std::unique_ptr<CSegmenterBase> CreateStandardSegmenter(const vigra::Rect2D& roi, int width, int height)
{
    if (roi == vigra::Rect2D())
        return std::make_unique<CStdResampleDecorator>(CreateMultiStageSegmenter<CEdgePupilFinder>());
    if (!CROIEdgePupilFinder::IsAcceptableRoi(roi, {width, height}))
        throw std::invalid_argument("Invalid ROI");
    return CreateMultiStageSegmenter<CROIEdgePupilFinder>(roi);
}

double GetIrisAreaPercentage(const GreyView& eye, const SSegmentationInfo& info)
{
    CIrisAreaFilter filter(kDarkestVisible, kBrightestVisible);
    const double visible = filter.Apply(eye, info);
    return visible > 0 ? Round(visible / filter.GetAnnulusPixelCount() * 10000.0) / 100.0 : 0.0;
}

VEL::SSegmentationResult MakeSegmentationResult(const SSegmentationInfo& info)
{
    VEL::SSegmentationResult result;
    if (info.pupilFound)
    {
        result.pupilFound = true;
        result.pupilX = Truncate(info.pupilCentre.x);
        result.pupilY = Truncate(info.pupilCentre.y);
        result.pupilRadius = Truncate(info.pupilBoundary.GetMeanRadius());
    }
    if (info.irisFound)
    {
        result.irisFound = true;
        result.irisX = Truncate(info.irisCentre.x);
        result.irisY = Truncate(info.irisCentre.y);
        result.irisRadius = Truncate(info.irisBoundary.GetMeanRadius());
    }
    return result;
}

} // namespace VELImpl
