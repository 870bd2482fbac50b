#pragma once

#include "Utils/Contour.h"

#include <vector>

namespace Velnor::Utils
{

/// T is int or double. The zero circle stands for "not found".
template <typename T>
class CCircle
{
public:
    CCircle() = default;
    CCircle(T x, T y, T radius) : centre_{x, y}, radius_(radius) {}
    CCircle(const SPoint2D<T>& centre, T radius) : centre_(centre), radius_(radius) {}

    /// The circle fitted to the contour; see _FitCircle.
    template <typename U>
    explicit CCircle(const CContour<U>& contour)
    {
        _FitCircle(contour);
    }

    virtual ~CCircle() = default;

    const SPoint2D<T>& GetCentre() const { return centre_; }
    T GetX() const { return centre_.x; }
    T GetY() const { return centre_.y; }
    T GetRadius() const { return radius_; }

    /// Becomes the algebraic least-squares circle of the points; the int form truncates its three values.
    /// @throws CUtilsError if there are no points, or they coincide, or they lie on a line
    template <typename U>
    void _FitCircle(const CContour<U>& contour);

    /// Evenly spaced points from angle 0 on; each offset from the centre is truncated. Only for CCircle<int>.
    CContour<int> GetContour(unsigned numPoints) const;

    /// None, one or two points, the larger y first. Only for CCircle<double>.
    std::vector<SPoint2D<double>> IntersectVerticalLine(double x) const;

    /// Whether one of the two circles lies inside the other.
    bool IsNestedWith(const CCircle& other) const
    {
        return !(std::abs(radius_ - other.radius_) < GetDistance(centre_, other.centre_));
    }

    /// 1 for concentric circles, 0 for circles that touch from inside. Only for CCircle<double>.
    /// @throws CUtilsError if the circles are not nested
    double GetEccentricity(const CCircle& other) const;

    /// Whether x, y and the radius each differ by at most the tolerance.
    bool IsNear(const CCircle& other, T tolerance) const
    {
        return std::abs(centre_.x - other.centre_.x) <= tolerance &&
               std::abs(centre_.y - other.centre_.y) <= tolerance && std::abs(radius_ - other.radius_) <= tolerance;
    }

private:
    SPoint2D<T> centre_;
    T radius_{};
};

template <>
CContour<int> CCircle<int>::GetContour(unsigned numPoints) const;
template <>
std::vector<SPoint2D<double>> CCircle<double>::IntersectVerticalLine(double x) const;
template <>
double CCircle<double>::GetEccentricity(const CCircle& other) const;

inline CCircle<double> CircleToDouble(const CCircle<int>& circle)
{
    return {PointToDouble(circle.GetCentre()), static_cast<double>(circle.GetRadius())};
}

/// Rounds each value half away from zero.
inline CCircle<int> CircleToInt(const CCircle<double>& circle)
{
    return {RoundToInt(circle.GetX()), RoundToInt(circle.GetY()), RoundToInt(circle.GetRadius())};
}

inline CCircle<int> TruncateCircle(const CCircle<double>& circle)
{
    return {TruncatePoint(circle.GetCentre()), Truncate(circle.GetRadius())};
}

} // namespace Velnor::Utils
