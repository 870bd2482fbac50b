/*
 * Converts between angles and positions around a centre; a point reduced by quarter turns is
 * turned back by swaps and sign changes alone, which add no rounding.
 */
#include "Utils/Point2D.h"

namespace Velnor::Utils
{

SPoint2D<double> PolarToCartesian(double angle, double radius)
{
    const auto from = [=](double axis) {
        return SPoint2D<double>{std::cos(angle - axis) * radius, std::sin(angle - axis) * radius};
    };
    if (angle <= kPi / 2)
        return from(0.0);
    if (angle <= kPi)
    {
        const auto point = from(kPi / 2);
        return {-point.y, point.x};
    }
    if (angle <= 3 * kPi / 2)
    {
        const auto point = from(kPi);
        return {-point.x, -point.y};
    }
    const auto point = from(3 * kPi / 2);
    return {point.y, -point.x};
}

int GetNearestDirection(const SPoint2D<int>& point, const SPoint2D<double>& centre, int numDirections)
{
    double angle = std::atan2(point.y - centre.y, point.x - centre.x);
    if (angle < 0.0)
        angle += 2 * kPi;
    // With 8 directions, an angle of 6.2 divides to 7.89 and rounds to 8, which the remainder
    // wraps to direction 0.
    return RoundToInt(angle / (2 * kPi / numDirections)) % numDirections;
}

} // namespace Velnor::Utils
