/*
 * Widens a grey image by pads taken from its own pixels or set to 0. Apply has CheckExtension
 * refuse what cannot be filled before it resizes the destination, and GetSourceIndex relies on
 * that check, since it folds a position back into the source only once. PadForWindow borrows the
 * same checks but finds its source pixels itself, wrapping the sides and mirroring the rows.
 */
#include "ImageFilter/ImageExtensionFilter.h"

#include "ImageFilter/ImageFilterError.h"

#include <algorithm>

namespace Velnor::ImageFilter
{

void CImageExtensionFilter::Apply(GreyImage& destination, const GreyImage& source, int direction, int pad) const
{
    CheckExtension(MakeView(source), direction, pad);
    const int width = source.width();
    const int padX = direction == kExtendHorizontally ? pad : 0;
    const int padY = direction == kExtendVertically ? pad : 0;
    // Zero extension later writes the image's own pixels alone, so its pads rely on the 0 given
    // here.
    destination.resize(width + 2 * padX, source.height() + 2 * padY, 0);

    if (type_ == kZeroExtension)
    {
        for (int y = 0; y < source.height(); ++y)
            std::copy_n(source[y], width, destination[y + padY] + padX);
        return;
    }

    for (int y = 0; y < destination.height(); ++y)
    {
        // Without vertical padding padY is 0 and each row maps to itself; without horizontal
        // padding the pad loop below does not run.
        const unsigned char* const from = source[GetSourceIndex(y - padY, source.height())];
        unsigned char* const to = destination[y] + padX;
        std::copy_n(from, width, to);
        for (int k = 0; k < padX; ++k)
        {
            to[-1 - k] = from[GetSourceIndex(-1 - k, width)];
            to[width + k] = from[GetSourceIndex(width + k, width)];
        }
    }
}

void CImageExtensionFilter::CheckExtension(const GreyView& source, int direction, int pad) const
{
    if (pad < 0)
        VELNOR_THROW(CImageFilterError, "Pad size less than zero");
    if (GetNumPixels(source) == 0)
        VELNOR_THROW(CImageFilterError, "Got input image of size 0");
    if (type_ < kMirrorExtension || type_ > kPeriodicExtension)
        VELNOR_THROW(CImageFilterError, "Unknown extension type: " + std::to_string(type_));
    // Zeros need no source pixels, so a pad may be larger than the image.
    if (type_ == kZeroExtension)
        return;

    const int size = direction == kExtendVertically ? source.height() : source.width();
    // A mirror that leaves out the border pixel has one pixel fewer to give: a width of 4 allows a
    // pad of 3, and with the other types 4.
    const int available = type_ == kMirrorExtension ? size - 1 : size;
    if (available < pad)
        VELNOR_THROW(CImageFilterError, "Source image too small (" + std::to_string(source.width()) + ", " +
                                            std::to_string(source.height()) + ") for padding of " +
                                            std::to_string(pad));
    if (type_ == kPeriodicExtension && direction == kExtendVertically)
        VELNOR_THROW(CImageFilterError, "This method is not implemented");
}

// For size 4, position 4 gives 6 - 4 = 2 when mirrored, 3 when mirrored with repeat and 4 - 4 = 0
// when periodic.
int CImageExtensionFilter::GetSourceIndex(int position, int size) const
{
    const int repeat = type_ == kMirrorRepeatExtension ? 1 : 0;
    if (position < 0)
        return type_ == kPeriodicExtension ? position + size : -position - repeat;
    if (position >= size)
        return type_ == kPeriodicExtension ? position - size : 2 * (size - 1) - position + repeat;
    return position;
}

GreyImage PadForWindow(const GreyView& image, int halfWidth, int halfHeight)
{
    return PadForWindow(image, halfWidth, halfHeight, 0, image.height());
}

GreyImage PadForWindow(const GreyView& image, int halfWidth, int halfHeight, int firstRow, int endRow)
{
    // Both on the image itself, so that a refusal names its size and not that of the widened copy.
    CImageExtensionFilter(kPeriodicExtension).CheckExtension(image, kExtendHorizontally, halfWidth);
    CImageExtensionFilter(kMirrorExtension).CheckExtension(image, kExtendVertically, halfHeight);

    // In one pass, and every byte written once: the pads of a row wrap round, and rows beyond the top or bottom mirror
    // those inside about the border row, which the checks let the image hold.
    const int width = image.width();
    const int lastRow = image.height() - 1;
    GreyImage padded(width + 2 * halfWidth, endRow - firstRow + 2 * halfHeight, vigra::SkipInitialization);
    for (int y = 0; y < padded.height(); ++y)
    {
        const int row = firstRow - halfHeight + y;
        // With 4 rows, row -1 reads row 1 and row 4 reads 2 * 3 - 4 = 2; rows outside firstRow to
        // endRow but inside the image are read as they are.
        const unsigned char* const from = image[row < 0 ? -row : (row > lastRow ? 2 * lastRow - row : row)];
        unsigned char* const to = padded[y];
        std::copy_n(from + width - halfWidth, halfWidth, to);
        std::copy_n(from, width, to + halfWidth);
        std::copy_n(from, halfWidth, to + halfWidth + width);
    }
    return padded;
}

} // namespace Velnor::ImageFilter
