#include "ImageFilter/FixedAspectRatioDownsampleFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/ImageFilterError.h"
#include "Utils/Numeric.h"

namespace Velnor::ImageFilter
{

void CFixedAspectRatioDownsampleFilter::Apply(GreyImage& destination, double& factor, const GreyView& source) const
{
    factor = 1.0;
    if (source.width() < 1 || source.height() < 1)
        VELNOR_THROW(CImageFilterError, "Input image has zero size");

    const double width = source.width();
    const double height = source.height();
    const double shrink = std::max({1.0, width / targetWidth_, height / targetHeight_});
    const vigra::Size2D size(std::min(Utils::RoundToInt(width / shrink), targetWidth_),
                             std::min(Utils::RoundToInt(height / shrink), targetHeight_));
    if (size.width() < 1 || size.height() < 1)
        VELNOR_THROW(CImageFilterError, "Cannot resize image to zero size");

    Image::ResampleImage(destination, source, size);
    factor = shrink;
}

} // namespace Velnor::ImageFilter
