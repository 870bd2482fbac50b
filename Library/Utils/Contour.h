#pragma once

#include "Utils/Point2D.h"

#include <boost/shared_array.hpp>

#include <utility>
#include <vector>

namespace Velnor::Utils
{

template <typename T>
class CCircle;

template <typename T>
struct SExtent
{
    SPoint2D<T> min;
    SPoint2D<T> max;
};

struct SPolygonStatistics
{
    SPoint2D<double> centroid;
    double area = 0.0;
    double compactness = 0.0; ///< 4 pi area / perimeter^2: 1 for a circle, 0 for a line
};

/// Which of 36 sectors of 10 degrees holds the direction (dx, dy), as the arc tangent places it: sector k holds the
/// angles from 10 k - 180 degrees of atan2 on, and straight left, at 180 degrees, falls in sector 0.
int GetAngularSector(double dx, double dy);

/// The points of a boundary, in the order in which they were traced or sampled. T is int or double.
template <typename T>
class CContour
{
public:
    using Point = SPoint2D<T>;
    using value_type = Point;
    using const_iterator = typename std::vector<Point>::const_iterator;

    CContour() = default;
    explicit CContour(std::vector<Point> points) : points_(std::move(points)) {}
    CContour(const T* xs, const T* ys, int count);
    CContour(const CContour&) = default;
    CContour(CContour&&) noexcept = default;
    CContour& operator=(const CContour&) = default;
    CContour& operator=(CContour&&) noexcept = default;
    virtual ~CContour() = default;

    int GetNumPoints() const { return static_cast<int>(points_.size()); }
    bool IsEmpty() const { return points_.empty(); }
    const Point& operator[](int index) const { return points_[index]; }
    auto begin() const { return points_.begin(); }
    auto end() const { return points_.end(); }
    auto begin() { return points_.begin(); }
    auto end() { return points_.end(); }

    void Append(const Point& point) { points_.push_back(point); }
    void Append(const CContour& other) { points_.insert(points_.end(), other.begin(), other.end()); }
    void Clear() { points_.clear(); }
    void Reserve(int numPoints) { points_.reserve(numPoints); }

    void GetCoordinates(boost::shared_array<T>& xs, boost::shared_array<T>& ys) const;

    /// The least and the greatest coordinates. There must be a point.
    SExtent<T> GetExtent() const;

    /// Root mean square of the points' distances from the circle; not a number for an empty contour.
    double GetRmsDistance(const CCircle<double>& circle) const;

    /// Ten degrees for each of the 36 sectors about the centre that holds a point.
    int GetAngularCoverage(const SPoint2D<double>& centre) const;
    int GetAngularCoverage(const SPoint2D<int>& centre) const { return GetAngularCoverage(PointToDouble(centre)); }

    /// Measures the points as a closed polygon; all zero if it has no area.
    SPolygonStatistics MeasurePolygon() const;

    /// MeasurePolygon for at least six points, else CUtilsError. A polygon without area leaves the centre as it is.
    void GetCentreOfMass(SPoint2D<double>& centre, double& area, double& compactness) const;

    static constexpr int kMinPointsForCentreOfMass = 6;

private:
    std::vector<Point> points_;
};

} // namespace Velnor::Utils
