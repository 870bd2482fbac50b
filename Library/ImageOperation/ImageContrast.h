#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageOperation
{

enum EContrastMode : int
{
    kRmsContrast = 0,      ///< standard deviation / maximum
    kMichelsonContrast = 1 ///< (maximum - minimum) / (maximum + minimum)
};

class CImageContrast
{
public:
    explicit CImageContrast(int mode) : mode_(mode) {}

    /// In percent; 0 for a black region and for an unknown mode.
    /// @throws CImageOperationError if the region is empty or does not lie inside the image
    double Calculate(const GreyView& image, const vigra::Rect2D& region) const;

private:
    int mode_;
};

} // namespace Velnor::ImageOperation
