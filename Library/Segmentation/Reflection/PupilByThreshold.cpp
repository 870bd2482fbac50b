#include "Segmentation/Reflection/VelnorSegmenter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/Reflection/BoundaryFit.h"
#include "Segmentation/Reflection/PupilRegion.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/BoundingBox.h"
#include "Utils/CircleFitting.h"

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;

namespace
{

using Point = SPoint2D<int>;

constexpr int kWindowHalfSize = 30;
constexpr int kNumRefits = 3;
constexpr double kOutlierMargin = 1.0;

/// This method is made for a quarter of the resolution, whatever the segmenter's factor.
constexpr int kReduction = 4;

struct SPupilOutline
{
    CContour<int> points;
    Point centre;
};

/// The window leaves out the image's first row and column.
vigra::Rect2D PlaceWindow(const GreyView& image, const Point& start)
{
    return vigra::Rect2D(start.x - kWindowHalfSize, start.y - kWindowHalfSize, start.x + kWindowHalfSize,
                         start.y + kWindowHalfSize) &
           vigra::Rect2D(1, 1, image.width(), image.height());
}

Point GetRoughCentre(const CContour<int>& points)
{
    CBoundingBox box({kStandardWidth / kReduction - 1, kStandardHeight / kReduction - 1});
    for (const auto& point : points)
        box.AddMaximumFirst(point);
    return box.GetCentre();
}

Point GetClampedCentre(const CContour<int>& points)
{
    CBoundingBox box({kStandardWidth / kReduction - 1, kStandardHeight / kReduction - 1});
    for (const auto& point : points)
        box.Add({std::clamp(point.x, 0, kStandardWidth - 1), std::clamp(point.y, 0, kStandardHeight - 1)});
    return box.GetCentre();
}

/// Finds a centre with two fits of all points, then fits three times without the points that lie off the last fit.
std::optional<SPupilOutline> FitOutline(const CContour<int>& points)
{
    auto fit = FitPupilBoundary(points, GetRoughCentre(points));
    if (!fit)
        return std::nullopt;
    Point centre = GetRoughCentre(fit->points);
    fit = FitPupilBoundary(points, centre);

    // The points are always judged from this centre, although the fits move on. Stored templates depend on this.
    const auto judgingCentre = PointToDouble(centre);
    for (int refit = 0; refit < kNumRefits && fit; ++refit)
    {
        fit = FitPupilBoundary(KeepPointsNearBoundary(points, judgingCentre, fit->radii, kOutlierMargin), centre);
        if (fit)
            centre = GetClampedCentre(fit->points);
    }
    if (!fit)
        return std::nullopt;
    return SPupilOutline{fit->points, centre};
}

} // namespace

bool VelnorSegmenter::FindPupilByThreshold(const VelnorImage* reduced, const Point& start, Circle& circle)
{
    const auto image = ViewOfReduced(reduced);
    const auto place = PlaceWindow(image, start);
    if (place.isEmpty())
        return false;
    const Point startInWindow{start.x - place.left(), start.y - place.top()};
    const auto region = GrowDarkRegion(Image::CopyRegion(image, place), startInWindow);
    if (!region)
        return false;

    // The fits count window pixels from 1, which decides their truncations.
    auto edge = CollectEdgePoints(*region, startInWindow);
    for (auto& point : edge)
        point = {point.x + 1, point.y + 1};
    auto outline = FitOutline(edge);
    if (!outline)
        return false;

    const auto toFullResolution = [&](const Point& point) {
        return Point{kReduction * (point.x + place.left()) - kReduction / 2,
                     kReduction * (point.y + place.top()) - kReduction / 2};
    };
    std::transform(outline->points.begin(), outline->points.end(), outline->points.begin(), toFullResolution);
    return FitPupilCircle(circle, outline->points, toFullResolution(outline->centre));
}
