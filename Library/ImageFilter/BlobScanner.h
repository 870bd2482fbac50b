#pragma once

#include "Utils/ImageTypes.h"
#include "Utils/Point2D.h"

#include <optional>

namespace Velnor::ImageFilter
{

/// Finds, in raster order, the pixels at which the outer boundaries of blobs begin.
///
/// The user traces the boundary from each start and marks its pixels as visited. The scan then passes over the inside
/// of that blob, so the inner boundary of a ring gives no start of its own.
class CBlobScanner
{
public:
    using Point = Utils::SPoint2D<int>;

    /// Neighbours are numbered clockwise on the screen, from the one up and to the right.
    static constexpr int kNumDirections = 8;

    /// Pixels that are not 0 are set. The image's border counts as unset, so a set pixel has all its neighbours.
    explicit CBlobScanner(const GreyImage& image);

    /// Limits the scan, not the traces, to a box. Call it before the first FindNextStart.
    void SetScanBox(const vigra::Rect2D& box);

    /// A start always has a set neighbour.
    std::optional<Point> FindNextStart();

    const GreyImage& GetImage() const { return image_; }
    bool IsSet(const Point& point) const { return image_(point.x, point.y) != 0; }
    void MarkVisited(const Point& point) { visited_(point.x, point.y) = 1; }

    static Point GetNeighbour(const Point& point, int direction)
    {
        static constexpr Point kSteps[kNumDirections] = {{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                                         {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
        return {point.x + kSteps[direction].x, point.y + kSteps[direction].y};
    }

private:
    void PassBlob(bool wasTraced);

    GreyImage image_;
    GreyImage visited_;
    vigra::Rect2D box_;
    Point position_;
    bool isAtStart_ = false;
};

} // namespace Velnor::ImageFilter
