// Only in the measuring build, and in no header that hosts see: how Scripts/measure-bounds reads what the requests of
// this thread needed of each bound since it last asked.

#include "Segmentation/BoundProbes.h"

#include <Velnor/Export.h>

#include <algorithm>

/// Writes up to `capacity` needs, each as five numbers: the bound's number, the width and height of the picture or
/// working image, what the ordinary build allows, and the amount. Returns how many there were, so that a larger buffer
/// may be asked for; all are forgotten.
extern "C" VEL_API int VEL_CALL VEL_TakeBoundNeeds(double* needs, int capacity)
{
    const auto taken = Velnor::Segmentation::Bounds::TakeNeeds();
    const auto numWritten = std::min(taken.size(), static_cast<std::size_t>(std::max(capacity, 0)));
    for (std::size_t i = 0; i < numWritten; ++i)
    {
        const auto& need = taken[i];
        const double fields[] = {static_cast<double>(need.bound), static_cast<double>(need.size.x),
                                 static_cast<double>(need.size.y), need.limit, need.amount};
        std::copy(std::begin(fields), std::end(fields), needs + std::size(fields) * i);
    }
    return static_cast<int>(taken.size());
}
