#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Thins a gradient image to ridges: a pixel stays if it is the maximum within `length` pixels along its row or
/// along its column, and all others become 0. Of equal maxima the first stays.
class CLocalMaxFilter
{
public:
    /// @throws CImageFilterError unless the length is positive
    void SetLength(int length);

    /// Gives the destination the size of the source.
    void Apply(GreyImage& destination, const GreyImage& source) const;

    /// Along rows only ('H') or columns only ('V'), between two distinct buffers. Any other direction writes nothing.
    static void ApplyInDirection(const unsigned char* source, int width, int height, unsigned char* destination,
                                 char direction, int length);

private:
    static void FilterLine(const unsigned char* source, unsigned char* destination, std::ptrdiff_t count,
                           std::ptrdiff_t step, int length);

    int length_ = 1;
};

} // namespace Velnor::ImageFilter
