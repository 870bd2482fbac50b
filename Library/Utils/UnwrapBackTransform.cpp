/*
 * Cuts a circle with every pixel column of the normalised image, then interpolates each crossing
 * between the pupil and iris points of its column.
 */
#include "Utils/UnwrapBackTransform.h"

#include "Utils/UtilsError.h"

namespace Velnor::Utils
{

CUnwrapBackTransform::CUnwrapBackTransform(CContour<double> pupil, CContour<double> iris, int width, int height)
    : pupil_(std::move(pupil)), iris_(std::move(iris)), width_(width), height_(height)
{
    if (pupil_.IsEmpty() || iris_.IsEmpty())
        VELNOR_THROW(CUtilsError, "Contour is empty");
    // Transform indexes both contours by column, so this check and the width check below keep
    // columns 0 to width - 1 valid in each.
    if (pupil_.GetNumPoints() != iris_.GetNumPoints())
        VELNOR_THROW(CUtilsError, "Size mismatch between pupil and iris contours");
    if (width < 1 || height < 1)
        VELNOR_THROW(CUtilsError, "Invalid image size");
    if (width != pupil_.GetNumPoints())
        VELNOR_THROW(CUtilsError, "Mismatch between width and size of contour");
}

std::vector<SPoint2D<double>> CUnwrapBackTransform::GetCirclePoints(const CCircle<double>& circle) const
{
    std::vector<SPoint2D<double>> points;
    // The points come out ordered by column, not along the circle, and a crossing at y = height is
    // already outside.
    for (int column = 0; column < width_; ++column)
        for (const auto& point : circle.IntersectVerticalLine(column))
            if (point.y >= 0.0 && point.y < height_)
                points.push_back(point);
    return points;
}

std::vector<SPoint2D<double>> CUnwrapBackTransform::Transform(const CCircle<double>& circle) const
{
    auto points = GetCirclePoints(circle);
    for (auto& point : points)
    {
        const auto& inner = pupil_[Truncate(point.x)];
        const auto& outer = iris_[Truncate(point.x)];
        // Row 0 lies on the pupil, and with height 64, y = 16 gives 0.25, a quarter of the way to
        // the iris.
        const double fraction = point.y / height_;
        point = {inner.x + (outer.x - inner.x) * fraction, inner.y + (outer.y - inner.y) * fraction};
    }
    return points;
}

} // namespace Velnor::Utils
