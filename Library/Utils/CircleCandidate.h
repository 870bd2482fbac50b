#pragma once

#include "Utils/Circle.h"

namespace Velnor::Utils
{

/// A circle with the points that it was fitted to.
struct SCircleCandidate
{
    CCircle<double> circle;
    CContour<int> contour;
};

} // namespace Velnor::Utils
