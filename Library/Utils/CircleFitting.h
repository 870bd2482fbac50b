#pragma once

#include "Utils/CircleCandidate.h"
#include "Utils/ImageTypes.h"

#include <optional>
#include <vector>

namespace Velnor::Utils
{

/// The circle fitted to the contour, or nothing if none can be fitted to it.
std::optional<CCircle<double>> TryToFitCircle(const CContour<int>& contour);

/// One candidate for each contour, in order, except those that repeat the candidate before them.
/// @throws CUtilsError if a contour cannot be fitted
void FitCircles(std::vector<SCircleCandidate>& candidates, const std::vector<CContour<int>>& contours);

/// Keeps, in order, the points that lie less than `inner` inside and less than `outer` outside the circle.
void FilterPointsByCircleBand(CContour<int>& points, const CCircle<double>& circle, int inner, int outer);

/// The points, in order, whose radial distance from a boundary is less than the median distance plus `margin`.
/// The boundary is given by its radii in evenly spaced directions about the centre; none is kept if one is not finite.
CContour<int> KeepPointsNearBoundary(const CContour<int>& points, const SPoint2D<double>& centre,
                                     const std::vector<double>& radii, double margin);

/// The eyelid in one half of an edge mask of the normalised image: an arc through the pixels of value 1 from
/// `firstRow` down, centred below the image and near the middle of that half. The zero circle if there is none.
CCircle<double> FitCircleToMask(const GreyImage& mask, int firstRow, bool rightHalf);

} // namespace Velnor::Utils
