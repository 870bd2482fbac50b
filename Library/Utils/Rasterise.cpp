/*
 * Turns discs into horizontal spans and parabolas into one row per column, then paints them. Both
 * circle overloads end in one template, which takes its spans from ForEachDiscSpan and leaves
 * clipping to DrawHorizontalSpan. CDiscMask paints through the same path, shifted by its origin,
 * so its pixels match those painted straight into an image.
 */
#include "Utils/Rasterise.h"

namespace Velnor::Utils
{
namespace
{

template <typename Pixel>
void DrawDisc(vigra::BasicImage<Pixel>& image, const CCircle<int>& circle, Pixel value)
{
    const auto drawRowPair = [&](int halfWidth, int distance) {
        for (const int y : {circle.GetY() + distance, circle.GetY() - distance})
            DrawHorizontalSpan(image, circle.GetX() - halfWidth, circle.GetX() + halfWidth, y, value);
    };

    ForEachDiscSpan(circle.GetRadius(), drawRowPair);
}

} // namespace

void DrawFilledCircle(GreyImage& image, const CCircle<double>& circle, unsigned char value)
{
    DrawDisc(image, TruncateCircle(circle), value);
}

void DrawFilledCircle(BinaryImage& image, const CCircle<int>& circle, bool value)
{
    DrawDisc(image, circle, value);
}

std::vector<int> GetRowsOfParabola(const CParabola<double>& parabola, int width)
{
    std::vector<int> rows(width);
    for (int x = 0; x < width; ++x)
        rows[x] = RoundToInt(x * parabola.GetB() + Square<double>(x) * parabola.GetA() + parabola.GetC());
    return rows;
}

void FillAboveParabola(GreyImage& image, const CParabola<double>& parabola, unsigned char value)
{
    const int width = image.width();
    const auto lastRows = GetRowsOfParabola(parabola, width);
    // The limits of RoundToInt keep lastRow + 1 from overflowing. If every row lies above the
    // image, this stays 0 and nothing is painted.
    int endRow = 0;
    for (const int lastRow : lastRows)
        endRow = std::max(endRow, lastRow + 1);

    for (int y = 0; y < std::min<int>(endRow, image.height()); ++y)
        std::transform(image[y], image[y] + width, lastRows.begin(), image[y],
                       [=](unsigned char pixel, int lastRow) { return y <= lastRow ? value : pixel; });
}

CDiscMask::CDiscMask(const CCircle<int>& circle, const vigra::Size2D& imageSize)
{
    const int radius = circle.GetRadius();
    // The right and bottom edges of a Rect2D are exclusive, hence the + 1: radius 2 at x = 10
    // covers columns 8 to 12 and ends at 13.
    const auto box = vigra::Rect2D(imageSize) & vigra::Rect2D(circle.GetX() - radius, circle.GetY() - radius,
                                                              circle.GetX() + radius + 1, circle.GetY() + radius + 1);
    // The mask then stays 0 x 0, so ForEachPixel visits nothing.
    if (box.isEmpty())
        return;
    origin_ = {box.left(), box.top()};
    mask_.resize(box.size());
    Draw(circle, true);
}

void CDiscMask::Erase(const CCircle<int>& circle)
{
    const int radius = circle.GetRadius();
    const bool missesBox = circle.GetX() + radius < origin_.x || circle.GetX() - radius >= origin_.x + mask_.width() ||
                           circle.GetY() + radius < origin_.y || circle.GetY() - radius >= origin_.y + mask_.height();
    if (!missesBox)
        Draw(circle, false);
}

void CDiscMask::Draw(const CCircle<int>& circle, bool value)
{
    // With origin 8, image column 6 becomes -2, which is clipped when the span is drawn.
    DrawFilledCircle(mask_, {circle.GetX() - origin_.x, circle.GetY() - origin_.y, circle.GetRadius()}, value);
}

} // namespace Velnor::Utils
