#include "ImageFilter/ContourCircleFinder.h"

#include "ImageFilter/BlobScanner.h"
#include "Utils/CircleFitting.h"

namespace Velnor::ImageFilter
{
namespace
{

using Point = CBlobScanner::Point;

constexpr int kMinPolygonPoints = 5;
constexpr int kRelaxedCoverage = 300; // degrees
constexpr double kRelaxedErrorFactor = 3.0;

/// A boundary that may pass through its start several times, and ends there.
struct STrace
{
    Utils::CContour<int> sequence;
    int firstLapSize = 0;
};

void TraceBoundary(STrace& trace, CBlobScanner& scanner, const Point& start)
{
    const auto turn = [](int direction, int by) {
        return CContourCircleFinder::PositiveModulo(direction + by, CBlobScanner::kNumDirections);
    };

    trace.sequence.Clear();
    trace.sequence.Append(start);
    trace.firstLapSize = 0;
    scanner.MarkVisited(start);

    // The trace is complete when it looks from the start in the direction in which it first looked.
    Point point = start;
    int direction = 0;
    do
    {
        const Point neighbour = CBlobScanner::GetNeighbour(point, direction);
        if (!scanner.IsSet(neighbour))
        {
            direction = turn(direction, 1);
            continue;
        }
        point = neighbour;
        direction = turn(direction, -3);
        scanner.MarkVisited(point);
        trace.sequence.Append(point);
        if (point == start && trace.firstLapSize == 0)
            trace.firstLapSize = trace.sequence.GetNumPoints();
    } while (!(point == start && direction == 0));
}

/// The later laps in reverse, then the first. The order decides the roundings of the fit.
Utils::CContour<int> OrderForFit(const STrace& trace)
{
    auto points = trace.sequence;
    std::reverse(points.begin() + trace.firstLapSize, points.end());
    std::rotate(points.begin(), points.begin() + trace.firstLapSize, points.end());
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
    STrace trace;
    while (const auto start = scanner.FindNextStart())
    {
        TraceBoundary(trace, scanner, *start);
        if (!HasAcceptableShape(trace.sequence))
            continue;
        auto candidate = Utils::TryToFitCircle(OrderForFit(trace));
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
