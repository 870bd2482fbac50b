/*
 * Resamples an image about a centre into polar form, and checks that a polar image has the
 * expected width.
 */
#include "Segmentation/PolarImage.h"

#include "ImageFilter/CircleUnwrapFilter.h"
#include "Segmentation/SegmentationError.h"

namespace Velnor::Segmentation
{

// The row count is clamped to 1 to 256: a request for 0 gives one row, one for 300 gives 256.
GreyImage UnwrapAbout(const GreyView& image, const Utils::SPoint2D<int>& centre, int numRows)
{
    ImageFilter::CCircleUnwrapFilter filter;
    filter.SetCentre(Utils::PointToDouble(centre));
    // The unwrap writes every pixel.
    GreyImage polar(kPolarWidth, std::clamp(numRows, 1, kPolarHeight), vigra::SkipInitialization);
    filter.Apply(polar, image);
    return polar;
}

void CheckPolarWidth(int width)
{
    if (width != kPolarWidth)
        VELNOR_THROW(CSegmentationError, "Input Unwrap image has to be of width 512, but isn't");
}

} // namespace Velnor::Segmentation
