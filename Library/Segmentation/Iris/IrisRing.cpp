#include "Segmentation/Iris/IrisRing.h"

#include "Segmentation/PolarImage.h"
#include "Utils/UtilsError.h"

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
    int count = 0;
    for (const auto& sector : kFittedSectors)
        count += (sector.last - sector.first) / 2 + 1;
    return count;
}

double GetRingRadius(const SSideRadii& radii, int column)
{
    const auto blend = [=](const SSector& before, const SSector& after, int from, int to) {
        const int first = before.last + 1;
        const double numSteps = after.first - 1 - first;
        return (column - first) * (to - from) / numSteps + from;
    };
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
    CContour<double> ring;
    ring.Reserve(kPolarWidth);
    for (int column = 0; column < kPolarWidth; ++column)
        ring.Append(
            GetPointOnCircle(2 * kPi * column / kPolarWidth, toWholePixels(GetRingRadius(radii, column)), centre));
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
    ring = boundary.GetContour(kPolarWidth, centre);
    return true;
}

} // namespace Velnor::Segmentation
