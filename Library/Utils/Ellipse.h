#pragma once

#include "Utils/Point2D.h"

namespace Velnor::Utils
{

/// The intermediate result of the circle fit. T is double.
template <typename T>
class CEllipse
{
public:
    CEllipse() = default;
    CEllipse(const SPoint2D<T>& centre, T a, T b, T angle) : centre_(centre), a_(a), b_(b), angle_(angle) {}
    virtual ~CEllipse() = default;

    const SPoint2D<T>& GetCentre() const { return centre_; }
    T GetSemiAxisA() const { return a_; }
    T GetSemiAxisB() const { return b_; }
    T GetAngle() const { return angle_; }

    /// From qa x^2 + qb x y + qc y^2 + qd x + qe y + qf = 0. Afterwards a >= b; an imaginary axis is negative.
    void SetFromConic(T qa, T qb, T qc, T qd, T qe, T qf);

    /// Brings a finite angle into [-pi/2, pi/2].
    void NormaliseAngle();

private:
    SPoint2D<T> centre_;
    T a_{};
    T b_{};
    T angle_{};
};

} // namespace Velnor::Utils
