#pragma once

#include "Utils/Contour.h"
#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// Finds, in raster order, the pixels at which the outer boundaries of blobs begin.
///
/// The user traces the boundary from each start. The scan then passes over the inside
/// of that blob, so the inner boundary of a ring gives no start of its own.
class CBlobScanner
{
public:
    using Point = Utils::SPoint2D<int>;

    /// Pixels that are not 0 are set. The image's border counts as unset, so a set pixel has all its neighbours.
    explicit CBlobScanner(const GreyImage& image);

    /// Limits the scan, not the traces, to a box. Call it before the first FindNextStart.
    void SetScanBox(const vigra::Rect2D& box);

    /// False if there is none. A start always has a set neighbour.
    bool FindNextStart();

    const GreyImage& GetImage() const { return image_; }

    /// Replaces `points` by the boundary from the latest start on, clockwise, up to and including a return to it: the
    /// first, or with `allLaps` the one after which it would repeat itself. Its pixels count as visited from then on.
    /// It is cut short at `maxPoints`. Returns the number of points at the first return, or 0 without one.
    int TraceBoundary(Utils::CContour<int>& points, bool allLaps, int maxPoints);

private:
    int PassBlob(int x, int y, bool wasTraced) const;

    GreyImage image_;
    GreyImage visited_;
    vigra::Rect2D box_;
    Point position_;
    bool isAtStart_ = false;
};

} // namespace Velnor::ImageFilter
