#include "Utils/FourierRep.h"

#include "Utils/DirectionSweep.h"
#include "Utils/MatrixFunctions.h"
#include "Utils/UtilsError.h"

namespace Velnor::Utils
{
namespace
{

constexpr double kMinDistanceFromCentre = 1e-8;

/// Calls visit(k, cos(k t), sin(k t)) for k = 0 ... order - 1, by repeated rotation through t.
template <typename Visit>
void ForEachHarmonic(int order, double cosine, double sine, Visit visit)
{
    double c = 1.0;
    double s = 0.0;
    for (int k = 0; k < order; ++k)
    {
        visit(k, c, s);
        const double next = c * cosine - s * sine;
        s = c * sine + s * cosine;
        c = next;
    }
}

std::vector<double> Tabulate(const std::map<int, double>& coefficients, int order)
{
    std::vector<double> table(order);
    for (const auto& [harmonic, value] : coefficients)
        if (harmonic < order)
            table[harmonic] = value;
    return table;
}

} // namespace

template <typename T>
template <typename U>
void CFourierRep<T>::Fit(const CContour<U>& contour, const SPoint2D<T>& centre, int order)
{
    cosines_.clear();
    sines_.clear();
    if (contour.IsEmpty() || order < 1)
        return;

    // The unknowns are a_0 ... a_(order-1), then b_1 ... b_(order-1).
    const int numUnknowns = 2 * order - 1;
    const int sineOffset = order - 1;
    SNormalEquations equations(numUnknowns);
    std::vector<double> basis(numUnknowns);
    for (const auto& point : contour)
    {
        const double radius = GetDistance(point, centre);
        if (radius < kMinDistanceFromCentre)
            VELNOR_THROW(CUtilsError, "FourierRep: Can't Fourier Fit, Contour point & Centre are same");
        ForEachHarmonic(order, (point.x - centre.x) / radius, (point.y - centre.y) / radius,
                        [&](int k, double cosine, double sine) {
                            basis[k] = cosine;
                            if (k > 0)
                                basis[sineOffset + k] = sine;
                        });
        equations.Add(basis.data(), radius);
    }
    CroutSolve(equations.matrix, equations.vector);

    for (int i = 0; i < numUnknowns; ++i)
        if (equations.vector(i) != 0.0)
            (i < order ? cosines_[i] : sines_[i - sineOffset]) = equations.vector(i);
}

template <typename T>
CContour<T> CFourierRep<T>::GetContour(int numPoints, const SPoint2D<T>& centre) const
{
    CContour<T> contour;
    std::vector<T> radii;
    Evaluate(contour, radii, numPoints, centre);
    return contour;
}

template <typename T>
void CFourierRep<T>::Evaluate(CContour<T>& contour, std::vector<T>& radii, int numPoints,
                              const SPoint2D<T>& centre) const
{
    contour.Clear();
    radii.clear();
    if (numPoints <= 0)
        return;

    const int order = GetOrder();
    const auto a = Tabulate(cosines_, order);
    const auto b = Tabulate(sines_, order);
    radii.reserve(numPoints);
    contour.Reserve(numPoints);
    for (const auto& [cosine, sine] : GetSweptDirections(numPoints))
    {
        double radius = 0.0;
        ForEachHarmonic(order, cosine, sine, [&](int k, double c, double s) { radius += a[k] * c + b[k] * s; });
        radii.push_back(radius);
        contour.Append({radius * cosine + centre.x, radius * sine + centre.y});
    }
}

template <typename T>
int CFourierRep<T>::GetOrder() const
{
    if (cosines_.empty())
        return 0;
    return 1 + std::max(cosines_.rbegin()->first, sines_.empty() ? 0 : sines_.rbegin()->first);
}

template <typename T>
T CFourierRep<T>::GetMeanRadius() const
{
    const auto mean = cosines_.find(0);
    return mean == cosines_.end() ? 0.0 : mean->second;
}

template class CFourierRep<double>;
template void CFourierRep<double>::Fit(const CContour<int>&, const SPoint2D<double>&, int);
template void CFourierRep<double>::Fit(const CContour<double>&, const SPoint2D<double>&, int);

} // namespace Velnor::Utils
