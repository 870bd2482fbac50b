/*
 * Compares each pixel with its neighbours on both sides along rows and columns, and keeps its
 * value or writes 0. Apply filters the source twice into separate images, so that neither
 * direction sees pixels the other has cleared, and merges the two by the larger value.
 */
#include "ImageFilter/LocalMaxFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/ImageFilterError.h"

namespace Velnor::ImageFilter
{

void CLocalMaxFilter::SetLength(int length)
{
    // With 0, FilterLine would make no comparison and give a plain copy.
    if (length <= 0)
        VELNOR_THROW(CImageFilterError, "Invalid length");
    length_ = length;
}

void CLocalMaxFilter::Apply(GreyImage& destination, const GreyImage& source) const
{
    GreyImage alongRows(source.size());
    GreyImage alongColumns(source.size());
    ApplyInDirection(source.data(), source.width(), source.height(), alongRows.begin(), 'H', length_);
    ApplyInDirection(source.data(), source.width(), source.height(), alongColumns.begin(), 'V', length_);
    Image::CombinePixels(destination, alongRows, alongColumns,
                         [](unsigned char a, unsigned char b) { return std::max(a, b); });
}

void CLocalMaxFilter::ApplyInDirection(const unsigned char* source, int width, int height, unsigned char* destination,
                                       char direction, int length)
{
    const std::ptrdiff_t stride = width;
    if (direction == 'H')
        for (int y = 0; y < height; ++y)
            FilterLine(source + y * stride, destination + y * stride, width, 1, length);
    else if (direction == 'V')
        FilterLine(source, destination, stride * height, stride, length);
}

/// Neighbours along the line lie `step` values apart, so with the image's width as step all columns are done at once.
void CLocalMaxFilter::FilterLine(const unsigned char* source, unsigned char* destination, std::ptrdiff_t count,
                                 std::ptrdiff_t step, int length)
{
    std::copy_n(source, count, destination);
    // For columns the gaps are multiples of the width, and the first bound ends the loop once no
    // pixel has a neighbour that far away.
    for (std::ptrdiff_t gap = step; gap < count && gap / step <= length; gap += step)
    {
        // Strict here but not below, so the earlier of two equals wins: 5 7 7 3 with length 1
        // gives 0 7 0 0.
        for (std::ptrdiff_t i = gap; i < count; ++i)
            destination[i] &= source[i] > source[i - gap] ? 0xFF : 0;
        for (std::ptrdiff_t i = 0; i < count - gap; ++i)
            destination[i] &= source[i] >= source[i + gap] ? 0xFF : 0;
    }
}

} // namespace Velnor::ImageFilter
