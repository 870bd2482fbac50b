#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Keeps the eight-connected regions of more than `minimum` and fewer than `maximum` pixels.
class CRegionSizeFilter
{
public:
    CRegionSizeFilter(int minimum, int maximum) : minimum_(minimum), maximum_(maximum) {}

    void Apply(BinaryImage& destination, const BinaryImage& source) const;

private:
    int minimum_;
    int maximum_;
};

} // namespace Velnor::ImageFilter
