/*
 * Fits a closed curve, whose radius is a short Fourier series in the angle, to edge points by
 * least squares, and can reduce it to a circle. FitPupilCircle goes through FitPupilBoundary to
 * FitFourierBoundary and takes the circle from the bounding box of the samples. A failed fit
 * travels up as an empty optional and ends as false.
 */
#include "Segmentation/Reflection/BoundaryFit.h"

#include "Segmentation/StandardImageSize.h"
#include "Utils/BoundingBox.h"

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

constexpr int kPupilOrder = 2;
constexpr int kNumPupilSamples = 128;

/// From the corner of a reduced pixel to its middle.
constexpr int kHalfReducedPixel = 2;

/// a_0 ... a_(order-1), then b_1 ... b_(order-1).
Vector SolveCoefficients(int order, const CContour<int>& points, const SPoint2D<double>& centre)
{
    SNormalEquations equations(2 * order - 1);
    // Entry 0 stays 1 for the constant term; the loop below overwrites the rest for each point.
    std::vector<double> basis(2 * order - 1, 1.0);
    for (const auto& point : points)
    {
        // For a point on the centre atan2 gives 0, so it counts as radius 0 in direction 0.
        const double angle = std::atan2(point.y - centre.y, point.x - centre.x);
        for (int k = 1; k < order; ++k)
        {
            basis[k] = std::cos(k * angle);
            basis[order - 1 + k] = std::sin(k * angle);
        }
        equations.Add(basis.data(), GetDistance(point, centre));
    }
    LuSolve(equations.matrix, equations.vector);
    return equations.vector;
}

} // namespace

std::optional<SBoundarySamples> FitFourierBoundary(int order, const CContour<int>& points, int numSamples,
                                                   const SPoint2D<int>& centre)
{
    // One point per unknown at least: order 2 has three, a_0, a_1 and b_1.
    if (points.GetNumPoints() < 2 * order - 1)
        return std::nullopt;
    const auto coefficients = SolveCoefficients(order, points, PointToDouble(centre));

    SBoundarySamples samples;
    double angle = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        double radius = coefficients(0);
        for (int k = 1; k < order; ++k)
            radius += coefficients(k) * std::cos(k * angle) + coefficients(order - 1 + k) * std::sin(k * angle);
        // Must come before the truncation, as converting NaN or infinity to int is undefined.
        if (!std::isfinite(radius))
            return std::nullopt;
        samples.radii.push_back(radius);
        samples.points.Append(
            TruncatePoint({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)}));
        // The last sample lies one step short of a full turn, so the first is not repeated.
        angle += 2 * kPi / numSamples;
    }
    return samples;
}

std::optional<SBoundarySamples> FitPupilBoundary(const CContour<int>& points, const SPoint2D<int>& centre)
{
    return FitFourierBoundary(kPupilOrder, points, kNumPupilSamples, centre);
}

bool FitPupilCircle(CCircle<int>& circle, const CContour<int>& points, const SPoint2D<int>& centre)
{
    const auto boundary = FitPupilBoundary(points, centre);
    if (!boundary)
        return false;
    CBoundingBox box({kStandardWidth - 1, kStandardHeight - 1});
    for (const auto& point : boundary->points)
        box.AddMaximumFirst({point.x + kHalfReducedPixel, point.y + kHalfReducedPixel});
    // Half sizes of 40 and 43 give radius 41, as the division drops the half.
    circle = {box.GetCentre(), (box.GetHalfSize().x + box.GetHalfSize().y) / 2};
    return true;
}

bool IsCircleInRect(const CCircle<int>& circle, const vigra::Rect2D& box)
{
    // Only the centre is held inside, so a circle near a side may still reach beyond the box.
    return circle.GetRadius() <= box.height() / 2 && circle.GetX() > box.left() && circle.GetX() < box.right() &&
           circle.GetY() > box.top() && circle.GetY() < box.bottom();
}

} // namespace Velnor::Segmentation
