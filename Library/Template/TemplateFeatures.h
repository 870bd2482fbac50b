#pragma once

#include "Template/EyelidMask.h"
#include "Template/SubbandStore.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Template
{

using CellMask = CEyelidMask<kNumStrips, kNumCellColumns, SCStorageOrder>;
using FeatureBits = CBinarisedSubbandStore<kNumStrips, kNumCellColumns, kNumSubbands, SFavorRowsTag>;

/// The bits of one rotation of a 512 by 72 normalised image.
///
/// The image is cut into 17 overlapping strips and each strip into 87 overlapping, slanted patches. A feature bit
/// says whether a DCT coefficient of a patch is greater than that of the next patch. A cell is usable when both its
/// patches hold fewer than `zeroPixelLimit` unusable pixels.
void ComputeBinarisedFeatures(FeatureBits& bits, CellMask& mask, const GreyImage& image, int zeroPixelLimit);

} // namespace Velnor::Template
