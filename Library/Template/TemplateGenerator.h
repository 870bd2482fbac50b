#pragma once

#include "Template/PackedTemplate.h"
#include "Utils/ImageTypes.h"

#include <vector>

namespace Velnor::Template
{

/// One rotation for each offset: the template of the normalised image moved that many columns to the right.
/// @throws CTemplateError if there is no offset, no usable pixel, or the image is not 512 by 72
CPackedTemplate GenerateTemplate(const GreyImage& normalised, const std::vector<int>& offsets);

/// The one rotation of an enrol template.
CPackedTemplate GenerateUnshiftedTemplate(const GreyImage& normalised);

bool HasNonZeroPixel(const GreyImage& image);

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
