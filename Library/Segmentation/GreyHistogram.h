#pragma once

#include "Utils/ImageTypes.h"

#include <vector>

namespace Velnor::Segmentation
{

/// The histogram in which a threshold between two parts of the eye is searched.
/// Level 128 is the paint of masked eyelids and would make a false peak, so it takes the mean of its neighbours.
inline std::vector<double> CountGreyLevels(const GreyImage& window)
{
    constexpr int kPaintLevel = 128;
    int counts[256] = {};
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            ++counts[window(x, y)];

    std::vector<double> histogram(std::begin(counts), std::end(counts));
    histogram[kPaintLevel] = (histogram[kPaintLevel - 1] + histogram[kPaintLevel + 1]) / 2;
    return histogram;
}

} // namespace Velnor::Segmentation
