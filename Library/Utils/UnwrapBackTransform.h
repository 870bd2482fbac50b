#pragma once

#include "Utils/Circle.h"

#include <vector>

namespace Velnor::Utils
{

/// Carries a circle of the normalised image back into the eye image.
/// Column c of the normalised image is the ray from pupil point c to iris point c.
class CUnwrapBackTransform
{
public:
    /// @throws CUtilsError unless the size is positive and both contours have `width` points
    CUnwrapBackTransform(CContour<double> pupil, CContour<double> iris, int width, int height);

    /// Where the circle crosses the columns inside the normalised image, in that image's coordinates.
    std::vector<SPoint2D<double>> GetCirclePoints(const CCircle<double>& circle) const;

    /// The same points in the coordinates of the eye image.
    std::vector<SPoint2D<double>> Transform(const CCircle<double>& circle) const;

private:
    CContour<double> pupil_;
    CContour<double> iris_;
    int width_;
    int height_;
};

} // namespace Velnor::Utils
