#include "ImageFilter/MedianFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"

#include <array>

namespace Velnor::ImageFilter
{
namespace
{

/// The histogram of a sliding window, and a grey level that follows its middle.
class CRunningMedian
{
public:
    explicit CRunningMedian(int rank) : rank_(rank) {}

    void Add(unsigned char value)
    {
        ++counts_[value];
        numBelow_ += value < level_ ? 1 : 0;
    }

    void Remove(unsigned char value)
    {
        --counts_[value];
        numBelow_ -= value < level_ ? 1 : 0;
    }

    // Not a true median: the result may lie one rank below it, depending on the previous pixel.
    // Stored templates depend on this, so rows must be walked from left to right.
    unsigned char Settle()
    {
        while (numBelow_ + counts_[level_] < rank_)
            numBelow_ += counts_[level_++];
        while (numBelow_ > rank_)
            numBelow_ -= counts_[--level_];
        return static_cast<unsigned char>(level_);
    }

private:
    std::array<int, 256> counts_{};
    int rank_;
    int level_ = 0;
    int numBelow_ = 0;
};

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
    const int windowWidth = padded.width() - width + 1;
    const int windowHeight = padded.height() - height + 1;
    const std::ptrdiff_t stride = padded.width();

    for (int y = 0; y < height; ++y)
    {
        const unsigned char* const top = padded[y];
        CRunningMedian median(rows * columns / 2);
        for (int row = 0; row < windowHeight; ++row)
            for (int column = 0; column < windowWidth; ++column)
                median.Add(top[row * stride + column]);
        *destination++ = median.Settle();

        for (int x = 1; x < width; ++x)
        {
            for (int row = 0; row < windowHeight; ++row)
            {
                median.Remove(top[row * stride + x - 1]);
                median.Add(top[row * stride + x - 1 + windowWidth]);
            }
            *destination++ = median.Settle();
        }
    }
}

GreyImage CMedianFilter::PadImage(const GreyView& image, int rows, int columns)
{
    return PadForWindow(image, columns / 2, rows / 2);
}

} // namespace Velnor::ImageFilter
