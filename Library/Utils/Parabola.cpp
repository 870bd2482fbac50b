#include "Utils/Parabola.h"

#include "Utils/MatrixFunctions.h"

namespace Velnor::Utils
{
namespace
{

constexpr double kTangentDiscriminant = 1e-12;
constexpr double kTangentGap = 1e-6; // pixels

/// The real roots of a x^2 + b x + c, the one with the positive square root first.
std::vector<double> SolveQuadratic(double a, double b, double c)
{
    if (a == 0.0)
        return b == 0.0 ? std::vector<double>() : std::vector<double>{-c / b};

    // A small discriminant alone does not make a tangent: it is also small when a and b both are.
    const double discriminant = b * b - 4 * a * c;
    if (std::abs(discriminant) < kTangentDiscriminant && std::abs(discriminant / (4 * a)) < kTangentGap)
        return {-b / (2 * a)};
    if (!(discriminant > 0.0))
        return {};

    // Only the root without cancellation comes from the usual formula; the other from their product, c / a.
    const double half = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    if (std::signbit(b))
        return {half / a, c / half};
    return {c / half, half / a};
}

} // namespace

template <typename T>
void CParabola<T>::Fit(const CContour<T>& points)
{
    SNormalEquations equations(3);
    for (const auto& point : points)
    {
        const double basis[] = {1.0, point.x, point.x * point.x};
        equations.Add(basis, point.y);
    }
    GaussJordan(equations.matrix, equations.vector);
    *this = {equations.vector(2), equations.vector(1), equations.vector(0)};
}

template <typename T>
std::vector<SPoint2D<T>> CParabola<T>::Intersect(const CLine& line) const
{
    const auto xs = line.GetB() == 0.0 ? std::vector<double>{line.GetC() / line.GetA()}
                                       : SolveQuadratic(a_, b_ - line.GetSlope(), c_ - line.GetYIntercept());

    // y is taken from the parabola, since a steep line would magnify the error of x.
    std::vector<SPoint2D<T>> points;
    points.reserve(xs.size());
    for (const double x : xs)
        points.push_back({x, (*this)(x)});
    return points;
}

template class CParabola<double>;

} // namespace Velnor::Utils
