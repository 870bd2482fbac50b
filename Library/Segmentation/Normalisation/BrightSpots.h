#pragma once

#include "Utils/ImageTypes.h"
#include "Utils/Point2D.h"

#include <vector>

// Reflections in the normalised image, whose edges would be taken for an eyelid.
namespace Velnor::Segmentation
{

struct SBrightSpot
{
    Utils::SPoint2D<int> centre;
    int size; ///< the area inside its outline, which runs through the centres of its border pixels
};

/// The five largest blobs of a mask, largest first; of equal ones, that which the scan meets first.
std::vector<SBrightSpot> FindLargestBlobs(const GreyImage& mask);

/// The five largest blobs of pixels at least `offset` above the image's mean, or nearly white.
std::vector<SBrightSpot> FindBrightSpots(const GreyImage& image, int offset);

/// Sets a box of about its own size to 0 over each of the largest bright spots, in five rounds.
void RemoveBrightSpots(GreyImage& image);

/// Sets a box to 0 that reaches `half` pixels left and up from the centre, but one less right and down.
/// Stored templates depend on its being lopsided.
void ClearBox(GreyImage& image, const Utils::SPoint2D<int>& centre, int half);

} // namespace Velnor::Segmentation
