#pragma once

#include "Utils/Numeric.h"

namespace Velnor::Utils
{

/// x is the column and y the row, so angles grow clockwise on the screen.
template <typename T>
struct SPoint2D
{
    T x{};
    T y{};
};

template <typename T>
bool operator==(const SPoint2D<T>& first, const SPoint2D<T>& second)
{
    return first.x == second.x && first.y == second.y;
}

template <typename T>
SPoint2D<double> PointToDouble(const SPoint2D<T>& point)
{
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

inline SPoint2D<int> TruncatePoint(const SPoint2D<double>& point)
{
    return {Truncate(point.x), Truncate(point.y)};
}

template <typename T, typename U>
double GetDistance(const SPoint2D<T>& first, const SPoint2D<U>& second)
{
    return std::sqrt(Square(static_cast<double>(first.x) - second.x) + Square(static_cast<double>(first.y) - second.y));
}

/// Reduces the angle to the first quadrant, so that the four axes come out exact.
SPoint2D<double> PolarToCartesian(double angle, double radius);

/// Which of the evenly spaced directions 0 ... numDirections - 1 from the centre is nearest to the point.
int GetNearestDirection(const SPoint2D<int>& point, const SPoint2D<double>& centre, int numDirections);

} // namespace Velnor::Utils
