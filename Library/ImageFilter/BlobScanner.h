#pragma once

#include "Utils/Contour.h"
#include "Utils/ImageTypes.h"

#include <array>
#include <cstdint>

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

    /// A pixel has eight neighbours, and a code for each set of them that may be set.
    static constexpr unsigned kNumDirections = 8;
    static constexpr unsigned kNumCodes = 1U << kNumDirections;

    /// Pixels that are not 0 are set. The image's border counts as unset, so a set pixel has all its neighbours.
    explicit CBlobScanner(const GreyImage& image);

    /// Limits the scan, not the traces, to a box. Call it before the first FindNextStart.
    void SetScanBox(const vigra::Rect2D& box);

    /// False if there is none. A start always has a set neighbour.
    bool FindNextStart();

    /// Replaces `points` by the boundary from the latest start on, clockwise, up to and including a return to it: the
    /// first, or with `allLaps` the one after which it would repeat itself. Its pixels count as visited from then on.
    /// It is cut short at `maxPoints`. Returns the number of points at the first return, or 0 without one.
    int TraceBoundary(Utils::CContour<int>& points, bool allLaps, int maxPoints);

private:
    /// The next step of a trace: its direction, and how far it moves in the image's memory.
    struct SStep
    {
        std::int32_t offset;
        unsigned direction;
    };

    void CodeRow(const GreyImage& image, int y);
    void MakeSteps();
    int PassBlob(int x, int y, bool wasTraced) const;

    /// For each pixel, a bit for each set neighbour, by direction; 0 for an unset pixel and on the border.
    GreyImage codes_;
    /// By the direction of the step before and the code of the pixel that it reached.
    std::array<std::array<SStep, kNumCodes>, kNumDirections> steps_{};
    GreyImage visited_;
    vigra::Rect2D box_;
    Point position_;
    bool isAtStart_ = false;
};

} // namespace Velnor::ImageFilter
