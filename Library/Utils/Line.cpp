#include "Utils/Line.h"

#include "Utils/UtilsError.h"

namespace Velnor::Utils
{

CLine::CLine(const SPoint2D<double>& first, const SPoint2D<double>& second)
    : a_(first.y - second.y), b_(second.x - first.x), c_(first.y * second.x - second.y * first.x)
{
    if (first == second)
        VELNOR_THROW(CUtilsError, "Both points are the same");
}

double CLine::GetSlope() const
{
    CheckIsLine();
    if (b_ == 0.0)
        VELNOR_THROW(CUtilsError, "Cannot compute slope because b = 0");
    return -a_ / b_;
}

double CLine::GetYIntercept() const
{
    CheckIsLine();
    if (b_ == 0.0)
        VELNOR_THROW(CUtilsError, "Cannot calculate y-intercept for b = 0");
    return c_ / b_;
}

void CLine::CheckIsLine() const
{
    if (a_ == 0.0 && b_ == 0.0)
        VELNOR_THROW(CUtilsError, "CLine cannot have both a and b set to zero.");
}

} // namespace Velnor::Utils
