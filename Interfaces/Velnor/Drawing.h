#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

// Both write into the pixels behind the view, and skip the points outside it.
namespace VELImpl
{

void DrawPoints(const Velnor::GreyView& image, const Velnor::Utils::CContour<int>& points, unsigned char value);

/// 512 white points.
void DrawCircleContour(const Velnor::GreyView& image, const Velnor::Utils::CCircle<int>& circle);

} // namespace VELImpl
