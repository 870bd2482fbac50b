#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageOperation
{

/// @throws CImageOperationError if the region is empty or does not lie inside the image
void CheckRegion(const GreyView& image, const vigra::Rect2D& region);

} // namespace Velnor::ImageOperation
