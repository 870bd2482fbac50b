#pragma once

#include "Utils/Numeric.h"
#include "Utils/Point2D.h"

#include <vector>

namespace Velnor::Utils
{

/// The unit vectors of evenly spaced directions, from +x towards +y, by incremental rotation.
/// Its roundings decide which pixels are sampled, so it cannot be replaced by calls of sine and cosine.
class CDirectionSweep
{
public:
    explicit CDirectionSweep(int numDirections)
    {
        const double step = 2 * kPi / numDirections;
        const double halfSine = std::sin(0.5 * step);
        alpha_ = -2.0 * halfSine * halfSine;
        beta_ = std::sin(step);
    }

    double GetCos() const { return cos_; }
    double GetSin() const { return sin_; }

    void Advance()
    {
        const double nextCos = (cos_ * alpha_ + cos_) - sin_ * beta_;
        const double nextSin = (sin_ * alpha_ + sin_) + beta_ * cos_;
        const double toUnitLength = 1.5 - (nextCos * nextCos + nextSin * nextSin) * 0.5;
        cos_ = nextCos * toUnitLength;
        sin_ = nextSin * toUnitLength;
    }

private:
    double alpha_; ///< cosine of the step, less one
    double beta_;  ///< sine of the step
    double cos_ = 1.0;
    double sin_ = 0.0;
};

/// The unit vectors of a sweep of so many directions, as cosine and sine: those of each of the first few numbers that
/// a thread asks for are kept, since each turn of a sweep waits for the one before. Valid until the thread asks again.
const std::vector<SPoint2D<double>>& GetSweptDirections(int numDirections);

} // namespace Velnor::Utils
