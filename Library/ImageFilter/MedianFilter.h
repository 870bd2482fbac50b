#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Replaces each pixel by a middle grey level of a window of odd size about it.
/// Left and right borders wrap round; top and bottom are mirrored.
class CMedianFilter
{
public:
    CMedianFilter(int rows, int columns) : rows_(rows), columns_(columns) {}

    /// Gives the destination the size of the source.
    /// @throws CImageFilterError if the image is too small for the window
    void Apply(GreyImage& destination, const GreyImage& source) const;

    /// The same for two buffers of width times height pixels.
    static void Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                       int columns);

private:
    static GreyImage PadImage(const GreyView& image, int rows, int columns);

    int rows_;
    int columns_;
};

} // namespace Velnor::ImageFilter
