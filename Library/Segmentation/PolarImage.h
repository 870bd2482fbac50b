#pragma once

#include "Utils/ImageTypes.h"
#include "Utils/Point2D.h"

namespace Velnor::Segmentation
{

/// Pupil and iris boundaries are searched in a polar image: a column for each direction, a row for each distance.
/// Row r samples distance r + 1, yet the searches take the row index for the radius. Stored templates depend on this.
constexpr int kPolarWidth = 512;
constexpr int kPolarHeight = 256;

/// The first `numRows` rows, at most all, of the polar image about a centre.
/// @throws CImageFilterError if a coordinate of the centre is negative
GreyImage UnwrapAbout(const GreyView& image, const Utils::SPoint2D<int>& centre, int numRows = kPolarHeight);

/// @throws CSegmentationError unless the width is kPolarWidth
void CheckPolarWidth(int width);

} // namespace Velnor::Segmentation
