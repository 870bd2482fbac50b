#include "Utils/CircleFitting.h"

#include "Utils/Signal.h"
#include "Utils/UtilsError.h"

namespace Velnor::Utils
{
namespace
{

constexpr double kDuplicateTolerance = 0.9;

constexpr int kColumnMargin = 3;
constexpr int kInnerBand = 2;
constexpr int kOuterBand = 36;
constexpr int kMinArcPoints = 8;
constexpr double kCentreToleranceFraction = 0.06;

CContour<int> CollectMaskPoints(const GreyImage& mask, int firstRow, int left, int right)
{
    CContour<int> points;
    for (int y = firstRow; y < mask.height(); ++y)
        for (int x = left; x < right; ++x)
            if (mask(x, y) == 1)
                points.Append({x, y});
    return points;
}

/// Fits and drops outliers in turn until the points stay the same. The zero circle if too few are left.
CCircle<double> FitWithoutOutliers(CContour<int> points)
{
    CCircle<double> circle;
    try
    {
        for (int previous = 0; points.GetNumPoints() != previous && points.GetNumPoints() > kMinArcPoints;)
        {
            previous = points.GetNumPoints();
            circle._FitCircle(points);
            FilterPointsByCircleBand(points, circle, kInnerBand, kOuterBand);
        }
    }
    catch (const CUtilsError&)
    {
        return {};
    }
    return points.GetNumPoints() >= kMinArcPoints ? circle : CCircle<double>();
}

} // namespace

std::optional<CCircle<double>> TryToFitCircle(const CContour<int>& contour)
{
    try
    {
        return CCircle<double>(contour);
    }
    catch (const CUtilsError&)
    {
        return std::nullopt;
    }
}

void FitCircles(std::vector<SCircleCandidate>& candidates, const std::vector<CContour<int>>& contours)
{
    candidates.clear();
    for (const auto& contour : contours)
    {
        const CCircle<double> circle(contour);
        if (candidates.empty() || !circle.IsNear(candidates.back().circle, kDuplicateTolerance))
            candidates.push_back({circle, contour});
    }
}

void FilterPointsByCircleBand(CContour<int>& points, const CCircle<double>& circle, int inner, int outer)
{
    CContour<int> kept;
    for (const auto& point : points)
    {
        const double outside = GetDistance(point, circle.GetCentre()) - circle.GetRadius();
        if (outside > -inner && outside < outer)
            kept.Append(point);
    }
    points = std::move(kept);
}

CContour<int> KeepPointsNearBoundary(const CContour<int>& points, const SPoint2D<double>& centre,
                                     const std::vector<double>& radii, double margin)
{
    if (points.IsEmpty() || !std::all_of(radii.begin(), radii.end(), [](double r) { return std::isfinite(r); }))
        return {};

    std::vector<double> errors;
    for (const auto& point : points)
    {
        const int direction = GetNearestDirection(point, centre, static_cast<int>(radii.size()));
        errors.push_back(std::abs(radii[direction] - GetDistance(point, centre)));
    }
    const double limit = Median(std::vector(errors).data(), points.GetNumPoints()) + margin;

    CContour<int> kept;
    for (int i = 0; i < points.GetNumPoints(); ++i)
        if (errors[i] < limit)
            kept.Append(points[i]);
    return kept;
}

CCircle<double> FitCircleToMask(const GreyImage& mask, int firstRow, bool rightHalf)
{
    const int left = rightHalf ? mask.width() / 2 : 0;
    const int right = left + mask.width() / 2;
    const auto circle =
        FitWithoutOutliers(CollectMaskPoints(mask, firstRow, left + kColumnMargin, right - kColumnMargin));

    const int middle = (left + right) / 2;
    const int tolerance = Truncate(kCentreToleranceFraction * mask.width());
    const bool isEyelid = circle.GetRadius() > 0.0 && circle.GetY() > mask.height() &&
                          circle.GetX() > middle - tolerance && circle.GetX() < middle + tolerance;
    return isEyelid ? circle : CCircle<double>();
}

} // namespace Velnor::Utils
