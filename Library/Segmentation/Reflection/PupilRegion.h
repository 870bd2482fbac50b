#pragma once

#include "Utils/Contour.h"
#include "Utils/ImageTypes.h"

#include <optional>

// The dark region of VelnorSegmenter::FindPupilByThreshold, in a window of the reduced image.
namespace Velnor::Segmentation
{

/// The connected dark pixels at the start point or, since that lies in a reflection, straight below it: 1 on the
/// region, which never touches the window's border. The threshold is the first valley of the window's histogram that
/// gives a solid dark area. Nothing if there is none, or the start is not inside the border.
std::optional<GreyImage> GrowDarkRegion(const GreyImage& window, const Utils::SPoint2D<int>& start);

/// At most 100 background pixels next to the region's left, right and lower sides. Its top may lie under the eyelid.
Utils::CContour<int> CollectEdgePoints(const GreyImage& region, const Utils::SPoint2D<int>& start);

} // namespace Velnor::Segmentation
