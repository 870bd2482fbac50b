#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Marks specular reflections: bright spots that, dilated with a disc, stay below a maximum size.
class CSpecRegionDilationFilter
{
public:
    CSpecRegionDilationFilter(double thresholdFactor, int maxRegionSize, int dilationRadius)
        : maxRegionSize_(maxRegionSize), thresholdFactor_(thresholdFactor), dilationRadius_(dilationRadius)
    {}

    /// The threshold factor times the brightest grey level.
    unsigned char GetThreshold(const GreyImage& image) const;

    /// Pixels at or above the threshold are bright.
    void Apply(BinaryImage& destination, const GreyImage& source, unsigned char threshold) const;

    /// With the threshold of GetThreshold.
    /// @throws CImageFilterError if the two sizes differ
    void Apply(BinaryImage& destination, const GreyImage& source) const;

private:
    int maxRegionSize_;
    double thresholdFactor_;
    int dilationRadius_;
};

} // namespace Velnor::ImageFilter
