/*
 * Rejects a region that is empty or reaches outside the image.
 */
#include "ImageOperation/RegionOfInterest.h"

#include "ImageOperation/ImageOperationError.h"

namespace Velnor::ImageOperation
{

void CheckRegion(const GreyView& image, const vigra::Rect2D& region)
{
    if (region.isEmpty())
        VELNOR_THROW(CImageOperationError, "Invalid region of interest specified");
    // Right and bottom are exclusive, so a region may end exactly at the image's width and height.
    if (region.left() < 0 || region.top() < 0 || region.right() > image.width() || region.bottom() > image.height())
        VELNOR_THROW(CImageOperationError, "Invalid region of interest specified, ROI exceeds input image.");
}

} // namespace Velnor::ImageOperation
