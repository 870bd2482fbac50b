#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"
#include "Utils/MatrixFunctions.h"

#include <optional>
#include <vector>

// What the two pupil methods of VelnorSegmenter share.
namespace Velnor::Segmentation
{

inline constexpr auto& LuDecompose = Utils::CroutDecompose;
inline constexpr auto& LuSolve = Utils::CroutSolve;

/// A boundary in evenly spaced directions from 0 on.
struct SBoundarySamples
{
    std::vector<double> radii;
    Utils::CContour<int> points; ///< truncated
};

/// The least-squares Fourier boundary of the points about the centre. Nothing for too few points, or a result that
/// is not finite. Unlike CFourierRep it works with angles, which rounds differently, and takes a point on the centre.
std::optional<SBoundarySamples> FitFourierBoundary(int order, const Utils::CContour<int>& points, int numSamples,
                                                   const Utils::SPoint2D<int>& centre);

/// FitFourierBoundary as both methods use it: a circle that may be off centre, in 128 samples.
std::optional<SBoundarySamples> FitPupilBoundary(const Utils::CContour<int>& points,
                                                 const Utils::SPoint2D<int>& centre);

/// The last step of both methods, at full resolution: the circle in the box of the points' boundary.
/// False, with the circle unchanged, if there is no boundary.
bool FitPupilCircle(Utils::CCircle<int>& circle, const Utils::CContour<int>& points,
                    const Utils::SPoint2D<int>& centre);

/// Whether the centre lies strictly inside the box, and the radius is at most half its height.
bool IsCircleInRect(const Utils::CCircle<int>& circle, const vigra::Rect2D& box);

} // namespace Velnor::Segmentation
