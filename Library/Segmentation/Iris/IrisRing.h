#pragma once

#include "Utils/Contour.h"
#include "Utils/FourierRep.h"

// The iris boundary is measured only to the right and to the left of the eye, where eyelids rarely cover it.
namespace Velnor::Segmentation
{

/// Polar columns first ... last, which may wrap round column 0.
struct SSector
{
    int first;
    int last;
};

// Both sides reach further below the horizontal than above it.
constexpr SSector kRightSide{492, 59};
constexpr SSector kLeftSide{196, 275};

/// 0 stands for "not found".
struct SSideRadii
{
    int right = 0;
    int left = 0;
};

/// One point for each polar column. Between the sides the radius changes evenly, made whole by `toWholePixels`.
Utils::CContour<double> MakeIrisRing(const SSideRadii& radii, const Utils::SPoint2D<int>& centre,
                                     int (*toWholePixels)(double));

/// Fits a boundary to the points of a ring that lie towards its sides, and replaces the ring by that boundary's points.
/// False, with both empty, if a point lies on the centre.
bool FitIrisSides(Utils::CContour<double>& ring, Utils::CFourierRep<double>& boundary,
                  const Utils::SPoint2D<double>& centre, int order);

} // namespace Velnor::Segmentation
