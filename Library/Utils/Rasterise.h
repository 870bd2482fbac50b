#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"
#include "Utils/Parabola.h"

#include <algorithm>
#include <cstdlib>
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

/// Calls visit(halfWidth, distance) for the spans of the midpoint circle scheme's disc: the rows centre ± distance hold
/// the columns centre ± halfWidth, with halfWidth and distance at most the radius. A row may be given more than once,
/// and then its widest span counts. None for a negative radius.
template <typename Visit>
void ForEachDiscSpan(int radius, Visit visit)
{
    int x = 0;
    int y = radius;
    int decision = 1 - y;
    while (y >= x)
    {
        visit(x, y);
        visit(y, x);
        ++x;
        if (decision >= 0)
        {
            --y;
            decision += 2 * (x - y) + 1;
        }
        else
            decision += 2 * x + 1;
    }
}

/// Calls visit(y, left, right) for each row of the pixels that DrawFilledCircle would paint, from the top: the row
/// holds the columns left ... right, both included, and at least one.
template <typename Visit>
void ForEachDiscRow(const CCircle<int>& circle, const vigra::Size2D& imageSize, Visit visit)
{
    // The widest span by distance from the centre row, for the rows that lie in the image; -1, for none, gives an empty
    // span.
    const int radius = circle.GetRadius();
    const int firstRow = std::max(circle.GetY() - radius, 0);
    const int lastRow = std::min<int>(circle.GetY() + radius, imageSize.y - 1);
    if (firstRow > lastRow)
        return;
    const int maxDistance = std::max(std::abs(firstRow - circle.GetY()), std::abs(lastRow - circle.GetY()));
    std::vector<int> halfWidths(maxDistance + 1, -1);
    ForEachDiscSpan(radius, [&](int halfWidth, int distance) {
        if (distance <= maxDistance)
            halfWidths[distance] = std::max(halfWidths[distance], halfWidth);
    });

    for (int y = firstRow; y <= lastRow; ++y)
    {
        const int halfWidth = halfWidths[std::abs(y - circle.GetY())];
        const int left = std::max(circle.GetX() - halfWidth, 0);
        const int right = std::min<int>(circle.GetX() + halfWidth, imageSize.x - 1);
        if (left <= right)
            visit(y, left, right);
    }
}

/// Calls visit(x, y) for each pixel that DrawFilledCircle would paint, row by row from the top and from the left in
/// each row, as CDiscMask::ForEachPixel does, but without painting a mask.
template <typename Visit>
void ForEachDiscPixel(const CCircle<int>& circle, const vigra::Size2D& imageSize, Visit visit)
{
    ForEachDiscRow(circle, imageSize, [&](int y, int left, int right) {
        for (int x = left; x <= right; ++x)
            visit(x, y);
    });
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
