/*
 * Finds small bright spots in a grey image by thresholding it, dilating the result with a disc and
 * dropping regions that are too large; the threshold is given or derived from the image's maximum.
 */
#include "ImageFilter/SpecRegionDilationFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/BinMorphFilter.h"
#include "ImageFilter/ImageFilterError.h"
#include "ImageFilter/RegionSizeFilter.h"
#include "Utils/Numeric.h"

namespace Velnor::ImageFilter
{

unsigned char CSpecRegionDilationFilter::GetThreshold(const GreyImage& image) const
{
    // A black image gives 0, at which every pixel counts as bright.
    return Utils::RoundToGrey(Image::GetGreyRange(MakeView(image)).max * thresholdFactor_);
}

void CSpecRegionDilationFilter::Apply(BinaryImage& destination, const GreyImage& source, unsigned char threshold) const
{
    BinaryImage bright;
    Image::ThresholdAtOrAbove(bright, source, threshold);
    DilateWithDisc(bright, bright, dilationRadius_);
    // Sizes are counted after dilation, so spots that merged count as one.
    CRegionSizeFilter(0, maxRegionSize_).Apply(destination, bright);
}

void CSpecRegionDilationFilter::Apply(BinaryImage& destination, const GreyImage& source) const
{
    if (destination.size() != source.size())
        VELNOR_THROW(CImageFilterError, "Image size mismatch");
    Apply(destination, source, GetThreshold(source));
}

} // namespace Velnor::ImageFilter
