#pragma once

#include "Utils/Point2D.h"

namespace Velnor::Utils
{

/// The line a x + b y = c.
class CLine
{
public:
    /// @throws CUtilsError if the points are the same
    CLine(const SPoint2D<double>& first, const SPoint2D<double>& second);

    double GetA() const { return a_; }
    double GetB() const { return b_; }
    double GetC() const { return c_; }

    /// Both throw CUtilsError for a vertical line.
    double GetSlope() const;
    double GetYIntercept() const;

private:
    void CheckIsLine() const;

    double a_;
    double b_;
    double c_;
};

} // namespace Velnor::Utils
