#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::Segmentation
{

/// The frame for which all radii and limits of the segmentation are chosen.
constexpr int kStandardWidth = 640;
constexpr int kStandardHeight = 480;

inline bool FitsStandardSize(const GreyView& image)
{
    return image.width() <= kStandardWidth && image.height() <= kStandardHeight;
}

inline bool HasStandardSize(const GreyView& image)
{
    return image.width() == kStandardWidth && image.height() == kStandardHeight;
}

} // namespace Velnor::Segmentation
