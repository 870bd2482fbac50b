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
Utils::CContour<int> OrderForFit(Utils::CContour<int> points, int firstLapSize)
{
    std::reverse(points.begin() + firstLapSize, points.end());
    std::rotate(points.begin(), points.begin() + firstLapSize, points.end());
    return points;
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
        auto candidate = Utils::TryToFitCircle(OrderForFit(sequence, firstLapSize));
        if (candidate && IsAcceptableCircle(*candidate, edges.size()))
            circles.push_back(std::move(*candidate));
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

bool CContourCircleFinder::IsAcceptableCircle(const Utils::SCircleCandidate& candidate,
                                              const vigra::Size2D& imageSize) const
{
    const auto [x, y] = candidate.circle.GetCentre();
    const double radius = candidate.circle.GetRadius();
    const bool isInRange = radius >= minRadius_ && radius <= maxRadius_;
    const bool isInside =
        x - radius >= 0.0 && x + radius < imageSize.x && y - radius >= 0.0 && y + radius < imageSize.y;
    if (!isInRange || !isInside)
        return false;

    const double error = candidate.contour.GetRmsDistance(candidate.circle);
    if (radius < smallCircleRadius_)
        return error < smallCircleFitError_;
    return error < maxFitError_ ||
           (error < kRelaxedErrorFactor * maxFitError_ &&
            candidate.contour.GetAngularCoverage(candidate.circle.GetCentre()) > kRelaxedCoverage);
}

} // namespace Velnor::ImageFilter
