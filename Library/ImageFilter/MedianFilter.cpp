#include "ImageFilter/MedianFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"

#include <array>

namespace Velnor::ImageFilter
{
namespace
{

/// Filters one row. `top` is the upper left pixel of its first window in the padded image.
///
/// Not a true median: the result may lie one rank below it, depending on the previous pixel.
/// Stored templates depend on this, so rows must be walked from left to right.
void FilterRow(unsigned char* destination, int width, const unsigned char* top, std::ptrdiff_t stride,
               vigra::Size2D window, int rank)
{
    std::array<int, 256> counts{};
    for (int row = 0; row < window.y; ++row)
        for (int column = 0; column < window.x; ++column)
            ++counts[top[row * stride + column]];

    int level = 0;
    int numBelow = 0;
    for (int x = 0; x < width; ++x)
    {
        for (int row = 0; x > 0 && row < window.y; ++row)
        {
            const int leaving = top[row * stride + x - 1];
            const int entering = top[row * stride + x - 1 + window.x];
            --counts[leaving];
            ++counts[entering];
            numBelow += static_cast<int>(entering < level) - static_cast<int>(leaving < level);
        }
        while (numBelow + counts[level] < rank)
            numBelow += counts[level++];
        while (numBelow > rank)
            numBelow -= counts[--level];
        destination[x] = static_cast<unsigned char>(level);
    }
}

} // namespace

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source) const
{
    destination.resize(source.size());
    Filter(source.data(), source.width(), source.height(), destination.begin(), rows_, columns_);
}

void CMedianFilter::Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                           int columns)
{
    const auto padded = PadImage({source, width, height}, rows, columns);
    const vigra::Size2D window(padded.size().x - width + 1, padded.size().y - height + 1);
    for (int y = 0; y < height; ++y, destination += width)
        FilterRow(destination, width, padded[y], padded.width(), window, rows * columns / 2);
}

GreyImage CMedianFilter::PadImage(const GreyView& image, int rows, int columns)
{
    return PadForWindow(image, columns / 2, rows / 2);
}

} // namespace Velnor::ImageFilter
