#pragma once

#include "ImageOperation/RegionOfInterest.h"

#include <vigra/inspectimage.hxx>

namespace Velnor::ImageOperation
{

class CImageFunctorStatistics
{
public:
    /// Calls the functor with each pixel of the region, row by row from the top.
    /// @throws CImageOperationError if the region is empty or does not lie inside the image
    template <typename Functor>
    static void Apply(Functor& functor, const GreyView& image, const vigra::Rect2D& region)
    {
        CheckRegion(image, region);
        vigra::inspectImage(vigra::srcImageRange(image, region), functor);
    }
};

} // namespace Velnor::ImageOperation
