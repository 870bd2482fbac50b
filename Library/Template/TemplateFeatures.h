#pragma once

#include "Template/EyelidMask.h"
#include "Template/SubbandStore.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Template
{

using CellMask = CEyelidMask<kNumStrips, kNumCellColumns, SCStorageOrder>;
using FeatureBits = CBinarisedSubbandStore<kNumStrips, kNumCellColumns, kNumSubbands, SFavorRowsTag>;

/// Every patch that any rotation of a normalised image can have.
///
/// The image is cut into 17 overlapping strips, and a rotation reads each strip as 87 overlapping, slanted patches.
/// Turning the image only changes the columns at which they start, so a patch is measured once for each start column.
struct SPatches
{
    /// The image must be 512 by 72.
    explicit SPatches(const GreyImage& normalised);

    RealImage averages;   ///< by start column and row of the stacked strips: the weighted sum of that row of the patch
    GreyImage zeroCounts; ///< by start column and strip: the unusable pixels of the patch
};

/// The bits of the image moved `offset` columns to the right, round the circle.
///
/// A feature bit says whether a DCT coefficient of a patch is greater than that of the next patch. A cell is usable
/// when both its patches hold fewer than `zeroPixelLimit` unusable pixels.
void ComputeBinarisedFeatures(FeatureBits& bits, CellMask& mask, const SPatches& patches, int offset,
                              int zeroPixelLimit);

/// Moves the content `offset` columns to the right, round the circle. Both images have the same size.
void CircularShiftColumns(GreyImage& destination, const GreyImage& source, int offset);

/// CircularShiftColumns into a destination of any size.
class ShiftImageColumns
{
public:
    explicit ShiftImageColumns(int offset) : offset_(offset) {}
    void operator()(GreyImage& destination, const GreyImage& source) const;

private:
    int offset_;
};

} // namespace Velnor::Template
