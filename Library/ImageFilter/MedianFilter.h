#pragma once

#include "ImageFilter/PixelSelection.h"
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

    /// The same for the selected pixels alone; the others are 0. These are the pixels that the whole image would give.
    void Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection) const;

    /// The same, with the walks of a row in the registers of AVX2 or without, which give the same pixels; `wide` needs
    /// Utils::HasAvx2.
    void Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection, bool wide) const;

    /// The same for two buffers of width times height pixels.
    static void Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                       int columns);

private:
    struct SWindow
    {
        int rows;
        int columns;
    };

    static void FilterRows(const unsigned char* source, int width, int height, unsigned char* destination,
                           const SWindow& window, const SPixelSelection& selection, bool wide);
    /// The padded rows that the windows about rows `firstRow` to `endRow` of the image read.
    static GreyImage PadRows(const GreyView& image, const SWindow& window, int firstRow, int endRow);

    int rows_;
    int columns_;
};

} // namespace Velnor::ImageFilter
