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

    /// The same for the rows from `firstRow` up to `endRow` alone; the others are 0. Each row is filtered on its own,
    /// so these are the rows that the whole image would give.
    void Apply(GreyImage& destination, const GreyImage& source, int firstRow, int endRow) const;

    /// The same for two buffers of width times height pixels.
    static void Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                       int columns);

private:
    struct SWindow
    {
        int rows;
        int columns;
    };

    /// From the first up to the end.
    struct SRows
    {
        int first;
        int end;
    };

    static void FilterRows(const unsigned char* source, int width, int height, unsigned char* destination,
                           const SWindow& window, const SRows& rows);
    static GreyImage PadImage(const GreyView& image, int rows, int columns);

    int rows_;
    int columns_;
};

} // namespace Velnor::ImageFilter
