#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Segmentation
{

/// Finds the eyelids as two circles that cut into the outer half of the normalised image.
/// The left half of its columns shows the lower half of the eye, the right half the upper.
class CNormalisedEyelidFinder
{
public:
    /// In the coordinates of the normalised image; an eyelid that is not found gives the zero circle.
    /// @throws CSegmentationError unless the image is 512 by 72
    static void Find(Utils::CCircle<double>& upper, Utils::CCircle<double>& lower, const GreyImage& normalised);

private:
    static GreyImage MakeEdgeMask(const GreyImage& image);
    static void SuppressNearMasked(GreyImage& gradient, const GreyImage& image);
    static void GetNonZeroMeanAndDeviation(double& mean, double& deviation, const GreyImage& edges);
};

} // namespace Velnor::Segmentation
