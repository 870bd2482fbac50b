#pragma once

#include "Utils/Parabola.h"

namespace Velnor::Utils
{

/// Maps (x, y) to (scale x + tx, scale y + ty).
class CTransformFunctor
{
public:
    CTransformFunctor(double tx, double ty, double scale) : tx_(tx), ty_(ty), scale_(scale) {}
    virtual ~CTransformFunctor() = default;

    SPoint2D<double> operator()(const SPoint2D<double>& point) const
    {
        return {scale_ * point.x + tx_, scale_ * point.y + ty_};
    }

    /// Expanded directly and not through the vertex, which a straight eyelid does not have.
    CParabola<double> TransformParabola(const CParabola<double>& parabola) const
    {
        const double a = parabola.GetA() / scale_;
        const double b = parabola.GetB();
        return {a, b - 2 * a * tx_, a * tx_ * tx_ - b * tx_ + scale_ * parabola.GetC() + ty_};
    }

private:
    double tx_;
    double ty_;
    double scale_;
};

} // namespace Velnor::Utils
