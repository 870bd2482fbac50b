#include "ImageFilter/ContourCircleFinder.h"

#include "ImageFilter/BlobScanner.h"
#include "Utils/CircleFitting.h"

#include <limits>

namespace Velnor::ImageFilter
{
namespace
{

constexpr int kMinPolygonPoints = 5;
constexpr int kRelaxedCoverage = 300; // degrees
constexpr double kRelaxedErrorFactor = 3.0;

/// The later laps in reverse, then the first. The order decides the roundings of the fit.
void OrderForFit(Utils::CContour<int>& points, int firstLapSize)
{
    std::reverse(points.begin() + firstLapSize, points.end());
    std::rotate(points.begin(), points.begin() + firstLapSize, points.end());
}

} // namespace

void CContourCircleFinder::SetRadiusRange(double minimum, double maximum)
{
    minRadius_ = minimum;
    maxRadius_ = maximum;
}

void CContourCircleFinder::SetSmallCircleLimits(double radius, double error)
{
    smallCircleRadius_ = radius;
    smallCircleFitError_ = error;
}

void CContourCircleFinder::Find(std::vector<Utils::SCircleCandidate>& circles, const GreyImage& edges) const
{
    circles.clear();
    CBlobScanner scanner(edges);
    Utils::CContour<int> sequence;
    while (circles.size() < maxCircles_ && scanner.FindNextStart())
    {
        const int firstLapSize = scanner.TraceBoundary(sequence, true, std::numeric_limits<int>::max());
        if (!HasAcceptableShape(sequence))
            continue;
        // In place, as the next trace replaces the points; most contours are refused, and only the others copied.
        OrderForFit(sequence, firstLapSize);
        const auto circle = Utils::TryToFitCircle(sequence);
        if (circle && IsAcceptableCircle(*circle, sequence, edges.size()))
            circles.push_back({*circle, sequence});
    }
}

Utils::SPolygonStatistics CContourCircleFinder::GetPolygonStatistics(const Utils::CContour<int>& sequence)
{
    return sequence.GetNumPoints() < kMinPolygonPoints ? Utils::SPolygonStatistics() : sequence.MeasurePolygon();
}

bool CContourCircleFinder::HasAcceptableShape(const Utils::CContour<int>& sequence) const
{
    if (static_cast<unsigned>(sequence.GetNumPoints()) < static_cast<unsigned>(minContourSize_))
        return false;
    return minCircularity_ < 0.0 || GetPolygonStatistics(sequence).compactness > minCircularity_;
}

bool CContourCircleFinder::IsAcceptableCircle(const Utils::CCircle<double>& circle, const Utils::CContour<int>& contour,
                                              const vigra::Size2D& imageSize) const
{
    const auto [x, y] = circle.GetCentre();
    const double radius = circle.GetRadius();
    const bool isInRange = radius >= minRadius_ && radius <= maxRadius_;
    const bool isInside =
        x - radius >= 0.0 && x + radius < imageSize.x && y - radius >= 0.0 && y + radius < imageSize.y;
    if (!isInRange || !isInside)
        return false;

    const double error = contour.GetRmsDistance(circle);
    if (radius < smallCircleRadius_)
        return error < smallCircleFitError_;
    return error < maxFitError_ || (error < kRelaxedErrorFactor * maxFitError_ &&
                                    contour.GetAngularCoverage(circle.GetCentre()) > kRelaxedCoverage);
}

} // namespace Velnor::ImageFilter
