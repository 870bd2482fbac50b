#include "Segmentation/Reflection/VelnorSegmenter.h"

#include "Segmentation/Reflection/BoundaryFit.h"
#include "Utils/Signal.h"

#include <functional>
#include <numeric>

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;

namespace
{

using Point = SPoint2D<int>;

// The polar image has a column for each direction, and a row for each distance in reduced pixels.
constexpr int kNumDirections = 128;
constexpr int kNumDistances = 64;
constexpr int kFirstDistance = 2;
constexpr int kProfileLength = 60;

constexpr double kPeakFraction = 0.1;

// A first peak this early and this weak is the rim of the reflection at the start point.
constexpr int kLastRimIndex = 3;
constexpr double kRimStrength = 5.0;

constexpr int kReflectionLevel = 220; ///< brighter pixels are reflections
constexpr int kReflectionMargin = 2;  ///< directions

constexpr std::size_t kEnoughBorderPoints = 30;
constexpr std::size_t kMinBorderPoints = 6;

/// The distances to search, relative to a half's estimate.
struct SBandReach
{
    int inwards;
    int outwards;
};
constexpr SBandReach kReflectionBand{13, 12};
constexpr SBandReach kBorderBand{8, 12};

/// By how much the grey levels just inside and outside the border may differ from the majority's.
struct SGreyTolerance
{
    int inner;
    int outer;
};
constexpr SGreyTolerance kStrictTolerance{5, 7};
constexpr SGreyTolerance kLooseTolerance{7, 10};

bool IsLeftHalf(int direction)
{
    return direction >= kNumDirections / 4 && direction < 3 * kNumDirections / 4;
}

/// Where the pupil ends in each half of the circle, as an index into its profile.
struct SEstimate
{
    /// The first and the last distance to search in a direction.
    std::pair<int, int> GetBand(int direction, const SBandReach& reach) const
    {
        const int middle = IsLeftHalf(direction) ? left : right;
        return {std::max(middle - reach.inwards, kFirstDistance), std::min(middle + reach.outwards, kNumDistances - 1)};
    }

    int right;
    int left;
};

struct SBorderPoint
{
    int direction;
    int distance;
    int innerGrey;
    int outerGrey;
};

/// The pixels along one direction from the start point, kept inside the image.
class CRay
{
public:
    CRay(const GreyView& image, const Point& start, int direction)
        : size_(image.size()), start_(start), cos_(std::cos(direction * 2 * kPi / kNumDirections)),
          sin_(std::sin(direction * 2 * kPi / kNumDirections))
    {}

    Point At(int distance) const
    {
        return {std::clamp(RoundToInt(distance * cos_ + start_.x), 0, size_.x - 1),
                std::clamp(RoundToInt(distance * sin_ + start_.y), 0, size_.y - 1)};
    }

private:
    vigra::Size2D size_;
    Point start_;
    double cos_;
    double sin_;
};

GreyImage MakePolarImage(const GreyView& image, const Point& start)
{
    GreyImage polar(kNumDirections, kNumDistances);
    for (int direction = 0; direction < kNumDirections; ++direction)
    {
        const CRay ray(image, start, direction);
        for (int distance = 0; distance < kNumDistances; ++distance)
        {
            const auto [x, y] = ray.At(distance);
            polar(direction, distance) = image(x, y);
        }
    }
    return polar;
}

double GetRise(const GreyImage& polar, int direction, int distance)
{
    return polar(direction, distance + 1) - polar(direction, distance);
}

/// The index of the pupil's border in a profile of outward rises; 0 if it shows none.
int FindBorderPeak(std::vector<double> rises)
{
    if (rises.empty())
        return 0;
    rises.front() = 0.0;
    SmoothMovingAverage(rises, 3);
    const auto peaks = FindPeaks(rises.data(), static_cast<int>(rises.size()), kPeakFraction);
    if (peaks.empty())
        return 0;
    const bool isRim = peaks.size() > 1 && peaks[0].index <= kLastRimIndex && peaks[0].value < kRimStrength;
    return peaks[isRim ? 1 : 0].index;
}

/// From the median rise at each distance over those of the directions that lie in one half; 0 if there are none.
int EstimateHalf(const GreyImage& polar, const std::vector<int>& directions, bool left)
{
    std::vector<int> half;
    std::copy_if(directions.begin(), directions.end(), std::back_inserter(half),
                 [=](int direction) { return IsLeftHalf(direction) == left; });
    if (half.empty())
        return 0;

    std::vector<double> profile(kProfileLength);
    std::vector<double> rises(half.size());
    for (int k = 0; k < kProfileLength; ++k)
    {
        std::transform(half.begin(), half.end(), rises.begin(),
                       [&](int direction) { return GetRise(polar, direction, kFirstDistance + k); });
        profile[k] = SelectMedian(rises.data(), static_cast<int>(rises.size()));
    }
    return FindBorderPeak(std::move(profile));
}

/// A half that shows no border takes the other's.
std::optional<SEstimate> EstimateBorder(const GreyImage& polar, const std::vector<int>& directions)
{
    const int right = EstimateHalf(polar, directions, false);
    const int left = EstimateHalf(polar, directions, true);
    if (right == 0 && left == 0)
        return std::nullopt;
    return SEstimate{right != 0 ? right : left, left != 0 ? left : right};
}

void DropDirectionsNearReflections(std::vector<int>& directions, const GreyImage& polar, const SEstimate& estimate)
{
    const auto meetsReflection = [&](int direction) {
        const auto [first, last] = estimate.GetBand(direction, kReflectionBand);
        for (int distance = first; distance <= last; ++distance)
            for (int offset = -kReflectionMargin; offset <= kReflectionMargin; ++offset)
                if (polar((direction + offset + kNumDirections) % kNumDirections, distance) > kReflectionLevel)
                    return true;
        return false;
    };
    directions.erase(std::remove_if(directions.begin(), directions.end(), meetsReflection), directions.end());
}

std::vector<SBorderPoint> FindBorderPoints(const GreyImage& polar, const std::vector<int>& directions,
                                           const SEstimate& estimate)
{
    std::vector<SBorderPoint> points;
    for (const int direction : directions)
    {
        // The band's last two rows are left for the outer grey level.
        const auto [first, last] = estimate.GetBand(direction, kBorderBand);
        std::vector<double> rises;
        for (int distance = first; distance < last - 2; ++distance)
            rises.push_back(GetRise(polar, direction, distance));
        const int peak = FindBorderPeak(std::move(rises));
        if (peak == 0)
            continue;

        const int border = first + peak;
        const auto greyBeside = [&](int side) {
            return (polar(direction, border + side) + polar(direction, border + 2 * side)) / 2;
        };
        points.push_back({direction, border, greyBeside(-1), greyBeside(1)});
    }
    return points;
}

std::vector<SBorderPoint> KeepConsistentPoints(const std::vector<SBorderPoint>& points, const SGreyTolerance& tolerance)
{
    if (points.empty())
        return {};
    const auto medianOf = [&](int SBorderPoint::*grey) {
        std::vector<int> levels(points.size());
        std::transform(points.begin(), points.end(), levels.begin(), std::mem_fn(grey));
        return Median(levels.data(), static_cast<int>(levels.size()));
    };
    const int inner = medianOf(&SBorderPoint::innerGrey);
    const int outer = medianOf(&SBorderPoint::outerGrey);

    std::vector<SBorderPoint> kept;
    std::copy_if(points.begin(), points.end(), std::back_inserter(kept), [&](const SBorderPoint& point) {
        return std::abs(point.innerGrey - inner) <= tolerance.inner &&
               std::abs(point.outerGrey - outer) <= tolerance.outer;
    });
    return kept;
}

} // namespace

bool VelnorSegmenter::FindPupilByProfile(const VelnorImage* reduced, const Point& start, Circle& circle) const
{
    const auto image = ViewOfReduced(reduced);
    const auto polar = MakePolarImage(image, start);
    std::vector<int> directions(kNumDirections);
    std::iota(directions.begin(), directions.end(), 0);

    const auto roughEstimate = EstimateBorder(polar, directions);
    if (!roughEstimate)
        return false;
    DropDirectionsNearReflections(directions, polar, *roughEstimate);
    const auto estimate = EstimateBorder(polar, directions);
    if (!estimate)
        return false;

    const auto found = FindBorderPoints(polar, directions, *estimate);
    auto consistent = KeepConsistentPoints(found, kStrictTolerance);
    if (consistent.size() < kEnoughBorderPoints)
        consistent = KeepConsistentPoints(found, kLooseTolerance);
    if (consistent.size() < kMinBorderPoints)
        return false;

    const auto toFullResolution = [&](const Point& point) {
        return Point{point.x * downsampleFactor_, point.y * downsampleFactor_};
    };
    CContour<int> border;
    for (const auto& point : consistent)
        border.Append(toFullResolution(CRay(image, start, point.direction).At(point.distance)));
    return FitPupilCircle(circle, border, toFullResolution(start));
}
