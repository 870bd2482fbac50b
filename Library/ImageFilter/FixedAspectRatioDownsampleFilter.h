#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Shrinks an image until it fits a target size; one that fits is copied.
class CFixedAspectRatioDownsampleFilter
{
public:
    CFixedAspectRatioDownsampleFilter(int targetWidth, int targetHeight)
        : targetWidth_(targetWidth), targetHeight_(targetHeight)
    {}

    /// `factor` gets the source's size over the destination's.
    /// @throws CImageFilterError if the source is empty, or so thin that nothing would be left of it
    void Apply(GreyImage& destination, double& factor, const GreyView& source) const;

private:
    int targetWidth_;
    int targetHeight_;
};

} // namespace Velnor::ImageFilter
