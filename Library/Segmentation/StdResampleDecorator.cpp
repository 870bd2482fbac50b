/*
 * Shrinks an image that exceeds 640 by 480, has the inner segmenter work on the copy, and maps the
 * boundaries and eyelids back. An image that fits passes straight through. The record's size is
 * restored last, because the inner run overwrites it with that of the copy.
 */
#include "Segmentation/StdResampleDecorator.h"

#include "ImageFilter/FixedAspectRatioDownsampleFilter.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/Circle.h"

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

void RescaleBoundary(SPoint2D<double>& centre, CFourierRep<double>& boundary, const CTransformFunctor& scale)
{
    auto contour = boundary.GetContour(kNumBoundaryPoints, centre);
    for (auto& point : contour)
        point = scale(point);
    // The centre must be renewed before the fit, since the boundary is described relative to it.
    // The order of the fit stays as it was.
    centre = CCircle<double>(contour).GetCentre();
    boundary.Fit(contour, centre, boundary.GetOrder());
}

} // namespace

void CStdResampleDecorator::Segment(SSegmentationInfo& info, const GreyView& image)
{
    if (FitsStandardSize(image))
    {
        CSegmenterDecoratorBase::Segment(info, image);
        return;
    }

    GreyImage shrunken;
    double factor = 1.0;
    ImageFilter::CFixedAspectRatioDownsampleFilter(kStandardWidth, kStandardHeight).Apply(shrunken, factor, image);
    CSegmenterDecoratorBase::Segment(info, MakeView(shrunken));
    RescaleInfo(info, factor);
    info.width = image.width();
    info.height = image.height();
}

void CStdResampleDecorator::RescaleInfo(SSegmentationInfo& info, double factor)
{
    const CTransformFunctor scale(0.0, 0.0, factor);
    if (info.pupilFound)
        RescaleBoundary(info.pupilCentre, info.pupilBoundary, scale);
    if (info.irisFound)
        RescaleBoundary(info.irisCentre, info.irisBoundary, scale);
    info.TransformEyelids(scale);
}

} // namespace Velnor::Segmentation
