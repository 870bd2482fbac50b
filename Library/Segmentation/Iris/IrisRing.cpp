/*
 * Builds a closed ring, one point per polar column, from the radii of the two sides, and smooths
 * such a ring with a Fourier boundary fitted to points towards its sides. Both functions index the
 * ring by polar column, so the second needs a ring that reaches at least column 510.
 */
#include "Segmentation/Iris/IrisRing.h"

#include "Segmentation/PolarImage.h"
#include "Utils/UtilsError.h"

#include <array>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// Every second column of these takes part in the fit.
constexpr SSector kFittedSectors[] = {{0, 48}, {206, 304}, {462, 510}};

/// The number of points that the fit takes.
constexpr int CountFittedColumns()
{
    // Both ends of a sector count: 25 + 50 + 25 makes 100 points.
    int count = 0;
    for (const auto& sector : kFittedSectors)
        count += (sector.last - sector.first) / 2 + 1;
    return count;
}

double GetRingRadius(const SSideRadii& radii, int column)
{
    // The first column after one side still has that side's radius, and the last before the next
    // side has the other's. From right 100 to left 127, columns 60 to 195 make 135 steps of 0.2,
    // so column 65 gets 101.
    const auto blend = [=](const SSector& before, const SSector& after, int from, int to) {
        const int first = before.last + 1;
        const double numSteps = after.first - 1 - first;
        return (column - first) * (to - from) / numSteps + from;
    };
    // This side wraps round column 0, so its columns satisfy either test, never both.
    if (column <= kRightSide.last || column >= kRightSide.first)
        return radii.right;
    if (column < kLeftSide.first)
        return blend(kRightSide, kLeftSide, radii.right, radii.left);
    if (column <= kLeftSide.last)
        return radii.left;
    return blend(kLeftSide, kRightSide, radii.left, radii.right);
}

} // namespace

CContour<double> MakeIrisRing(const SSideRadii& radii, const SPoint2D<int>& centre, int (*toWholePixels)(double))
{
    // The point of a column at unit distance, once: its cosine and sine times a radius are those of
    // PolarToCartesian(angle, radius), whose signs are exact.
    static const auto directions = [] {
        std::array<SPoint2D<double>, kPolarWidth> units;
        for (int column = 0; column < kPolarWidth; ++column)
            units[column] = PolarToCartesian(2 * kPi * column / kPolarWidth, 1.0);
        return units;
    }();
    CContour<double> ring;
    ring.Reserve(kPolarWidth);
    for (int column = 0; column < kPolarWidth; ++column)
    {
        // Only the radius is made whole; the point itself keeps its fractions.
        const double radius = toWholePixels(GetRingRadius(radii, column));
        ring.Append({centre.x + directions[column].x * radius, centre.y + directions[column].y * radius});
    }
    return ring;
}

bool FitIrisSides(CContour<double>& ring, CFourierRep<double>& boundary, const SPoint2D<double>& centre, int order)
{
    CContour<int> points;
    points.Reserve(CountFittedColumns());
    for (const auto& sector : kFittedSectors)
        for (int column = sector.first; column <= sector.last; column += 2)
            points.Append(TruncatePoint(ring[column]));
    try
    {
        boundary.Fit(points, centre, order);
    }
    catch (const CUtilsError&)
    {
        ring.Clear();
        return false;
    }
    // The whole ring now comes from the fit, even where it took no points, such as columns 49 to
    // 205.
    ring = boundary.GetContour(kPolarWidth, centre);
    return true;
}

} // namespace Velnor::Segmentation
