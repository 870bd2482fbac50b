/*
 * Turns the grey levels of a region into one contrast percentage, by a formula that the mode
 * picks. The RMS mode passes over the pixels twice more, first for the mean and then for the
 * deviations from it.
 */
#include "ImageOperation/ImageContrast.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageOperation/ImageFunctorStatistics.h"
#include "Statistics/SquaredDeviationFunctor.h"

#include <cmath>

namespace Velnor::ImageOperation
{
namespace
{

double GetStandardDeviation(const GreyView& image, const vigra::Rect2D& region)
{
    vigra::FindAverage<unsigned char> mean;
    CImageFunctorStatistics::Apply(mean, image, region);
    Statistics::CSquaredDeviationFunctor deviations(mean.average());
    CImageFunctorStatistics::Apply(deviations, image, region);
    return std::sqrt(deviations.GetSum() / deviations.GetCount());
}

} // namespace

double CImageContrast::Calculate(const GreyView& image, const vigra::Rect2D& region) const
{
    CheckRegion(image, region);
    const auto range = Image::GetGreyRange({&image[region.upperLeft()], region.size(), image.stride()});
    // Both formulas divide by a value that is 0 only if the maximum is 0, so this one test covers
    // them.
    if (range.max == 0)
        return 0.0;

    switch (mode_)
    {
    case kRmsContrast:
        return GetStandardDeviation(image, region) / range.max * 100.0;
    case kMichelsonContrast:
        // Levels from 50 to 150 give 100 / 200, or 50 percent.
        return static_cast<double>(range.max - range.min) / (range.max + range.min) * 100.0;
    default:
        return 0.0;
    }
}

} // namespace Velnor::ImageOperation
