#pragma once

#include "Utils/Contour.h"
#include "Utils/Line.h"

#include <vector>

namespace Velnor::Utils
{

/// y = a x^2 + b x + c, the model of an eyelid. The zero parabola stands for "no eyelid". T is double.
template <typename T>
class CParabola
{
public:
    CParabola() = default;
    CParabola(T a, T b, T c) : a_(a), b_(b), c_(c) {}
    virtual ~CParabola() = default;

    T GetA() const { return a_; }
    T GetB() const { return b_; }
    T GetC() const { return c_; }
    bool IsZero() const { return a_ == 0 && b_ == 0 && c_ == 0; }
    T operator()(T x) const { return a_ * x * x + b_ * x + c_; }

    /// Becomes the least-squares parabola through the points.
    /// @throws CUtilsError if the equations are singular; the parabola is then unchanged
    void Fit(const CContour<T>& points);

    /// None, one or two points; of two, that with the larger x comes first when a > 0.
    /// Stays accurate for a parabola that is flat or nearly so, and for a line that is nearly vertical.
    std::vector<SPoint2D<T>> Intersect(const CLine& line) const;

private:
    T a_{};
    T b_{};
    T c_{};
};

} // namespace Velnor::Utils
