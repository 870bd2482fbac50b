#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"
#include "Utils/Parabola.h"

#include <vector>

// Painting shapes into masks. Everything is clipped to the image, and nothing fails.
namespace Velnor::Utils
{

/// Paints the columns x0 ... x1, both included, of row y.
template <typename Pixel>
void DrawHorizontalSpan(vigra::BasicImage<Pixel>& image, int x0, int x1, int y, Pixel value)
{
    const int left = std::max(x0, 0);
    const int right = std::min<int>(x1, image.width() - 1);
    if (y >= 0 && y < image.height() && left <= right)
        std::fill(image[y] + left, image[y] + right + 1, value);
}

/// The disc of the midpoint circle scheme; the first form truncates centre and radius.
void DrawFilledCircle(GreyImage& image, const CCircle<double>& circle, unsigned char value);
void DrawFilledCircle(BinaryImage& image, const CCircle<int>& circle, bool value);

/// For each of the columns 0 ... width - 1, the row nearest the parabola, which may lie outside the image.
std::vector<int> GetRowsOfParabola(const CParabola<double>& parabola, int width);

/// Paints each column from row 0 down to the row nearest the parabola, that row included.
void FillAboveParabola(GreyImage& image, const CParabola<double>& parabola, unsigned char value);

/// The pixels of an image that DrawFilledCircle would paint, held in a mask no larger than the disc.
class CDiscMask
{
public:
    CDiscMask(const CCircle<int>& circle, const vigra::Size2D& imageSize);

    /// Takes another disc out of this one; one that lies outside the disc's box costs a comparison.
    void Erase(const CCircle<int>& circle);

    /// Calls visit(x, y) for each pixel, row by row from the top.
    template <typename Visit>
    void ForEachPixel(Visit visit) const
    {
        for (int y = 0; y < mask_.height(); ++y)
            for (int x = 0; x < mask_.width(); ++x)
                if (mask_(x, y))
                    visit(origin_.x + x, origin_.y + y);
    }

private:
    void Draw(const CCircle<int>& circle, bool value);

    SPoint2D<int> origin_;
    BinaryImage mask_;
};

} // namespace Velnor::Utils
