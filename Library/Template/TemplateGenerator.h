#pragma once

#include "Template/PackedTemplate.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "Utils/ImageTypes.h"

#include <vector>

namespace Velnor::Template
{

/// One rotation for each offset: the template of the normalised image moved that many columns to the right.
/// @throws CTemplateError if there is no offset, no usable pixel, the image is not 512 by 72, or no rotation has a
///         usable cell: one whose two patches hold no 0
CPackedTemplate GenerateTemplate(const GreyImage& normalised, const std::vector<int>& offsets);

/// The one rotation of an enrol template.
CPackedTemplate GenerateUnshiftedTemplate(const GreyImage& normalised);

bool HasNonZeroPixel(const GreyImage& image);

} // namespace Velnor::Template
