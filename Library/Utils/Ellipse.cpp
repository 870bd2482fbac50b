#include "Utils/Ellipse.h"

#include <utility>

namespace Velnor::Utils
{
namespace
{

double SignedRoot(double value)
{
    return std::copysign(std::sqrt(std::abs(value)), value);
}

} // namespace

template <typename T>
void CEllipse<T>::SetFromConic(T qa, T qb, T qc, T qd, T qe, T qf)
{
    angle_ = 0.5 * std::atan2(qb, qa - qc);
    const T c = std::cos(angle_);
    const T s = std::sin(angle_);

    // The conic in the frame of its own axes.
    const T ra = qa * c * c + qc * s * s + qb * s * c;
    const T rc = qa * s * s + qc * c * c - qb * s * c;
    const T x = -(qd * c + qe * s) / (2 * ra);
    const T y = -(qe * c - qd * s) / (2 * rc);
    const T rf = qf - ra * x * x - rc * y * y;

    centre_ = {x * c - y * s, x * s + y * c};
    a_ = SignedRoot(-rf / ra);
    b_ = SignedRoot(-rf / rc);
    NormaliseAngle();
    if (a_ < b_)
    {
        std::swap(a_, b_);
        angle_ += angle_ >= 0 ? -kPi / 2 : kPi / 2;
    }
}

template <typename T>
void CEllipse<T>::NormaliseAngle()
{
    angle_ = std::fmod(angle_, kPi);
    if (std::abs(angle_) > kPi / 2)
        angle_ -= std::copysign(kPi, angle_);
}

template class CEllipse<double>;

} // namespace Velnor::Utils
