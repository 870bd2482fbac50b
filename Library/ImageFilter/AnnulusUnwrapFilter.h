#pragma once

#include "Utils/Contour.h"
#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Unwraps the ring between two boundaries into a rectangle, with bilinear interpolation.
/// Column c runs from point c of the inner boundary (row 0) to point c of the outer one.
class CAnnulusUnwrapFilter
{
public:
    /// The skips are radial steps that are left out next to each boundary.
    /// @throws CImageFilterError if the size is not positive or a skip is negative
    CAnnulusUnwrapFilter(int width, int height, int innerSkip, int outerSkip);

    /// Gives the destination the filter's size.
    /// @throws CImageFilterError if a contour does not have one point for each column, or the source is empty
    void Apply(GreyImage& destination, const GreyView& source, const Utils::CContour<double>& inner,
               const Utils::CContour<double>& outer) const;

private:
    int width_;
    int height_;
    int innerSkip_;
    int outerSkip_;
};

} // namespace Velnor::ImageFilter
