#pragma once

#include "Utils/Contour.h"

#include <map>
#include <vector>

namespace Velnor::Utils
{

/// A closed boundary as the series r(t) = sum of a_k cos(k t) + b_k sin(k t). T is double.
/// The centre is no part of it: the fit and the evaluation are each given one.
template <typename T>
class CFourierRep
{
public:
    virtual ~CFourierRep() = default;

    /// Least-squares fit of the harmonics 0 ... order - 1; an empty contour leaves no coefficients.
    /// Too few distinct directions give coefficients that are not finite.
    /// @throws CUtilsError if a point lies on the centre; no coefficients are then left either
    template <typename U>
    void Fit(const CContour<U>& contour, const SPoint2D<T>& centre, int order);

    /// The boundary at evenly spaced angles from 0 on.
    CContour<T> GetContour(int numPoints, const SPoint2D<T>& centre) const;

    /// GetContour, with the radius of each point.
    void Evaluate(CContour<T>& contour, std::vector<T>& radii, int numPoints, const SPoint2D<T>& centre) const;

    /// One more than the highest harmonic held; 0 without coefficients.
    int GetOrder() const;

    /// Harmonic 0. A boundary counts as found when this is positive.
    T GetMeanRadius() const;

private:
    // By harmonic; coefficients that are exactly 0 are left out.
    std::map<int, T> cosines_;
    std::map<int, T> sines_;
};

} // namespace Velnor::Utils
