#include "Segmentation/Reflection/PupilRegion.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/GreyHistogram.h"
#include "Utils/Signal.h"

#include <numeric>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

using Point = SPoint2D<int>;

constexpr int kNumDarkBins = 175; ///< no pupil threshold lies above them
constexpr SPeakRules kPeakRules{3, 1.0, 3};
constexpr double kPeakFraction = 0.05;
constexpr std::size_t kMaxThresholds = 5;

// A solid dark area has this many pixels in some square of this side.
constexpr int kSolidSide = 15;
constexpr int kMinSolidPixels = 80;

constexpr int kMaxSweeps = 1000;

constexpr int kRowsBelowStart = 5;    ///< where the sides are first looked for, clear of the reflection
constexpr int kMaxRowsAboveStart = 9; ///< a region that reaches higher is followed only
constexpr int kRowsAboveStart = 5;    ///< ... this far
constexpr int kMaxSideStep = 4;       ///< columns from one row to the next
constexpr int kMaxMisses = 3;
constexpr int kBottomHalfWidth = 12;
constexpr int kMaxEdgePoints = 100;

/// The dark bins lie one above their grey level, yet are compared with raw pixels. Stored templates depend on this.
std::vector<double> MakeSmoothedHistogram(const GreyImage& window)
{
    const auto roundDown = [](std::vector<double>& counts) {
        for (double& count : counts)
            count = std::floor(count);
    };
    auto histogram = CountGreyLevels(window);
    roundDown(histogram);
    histogram.erase(histogram.begin() + kNumDarkBins);
    histogram.insert(histogram.begin(), 0.0);
    for (int pass = 0; pass < 2; ++pass)
    {
        SmoothMovingAverage(histogram, 3);
        roundDown(histogram);
    }
    return histogram;
}

/// The lowest bins between neighbouring peaks, the darkest first.
std::vector<unsigned char> FindValleys(const std::vector<double>& histogram)
{
    auto peaks = FindPeakCandidates(histogram.data(), kNumDarkBins, kPeakRules);
    if (!peaks.empty() && peaks.back().index == kNumDarkBins - 1)
        peaks.pop_back();
    DropLowPeaks(peaks, kPeakFraction, kNumDarkBins);

    std::vector<unsigned char> valleys;
    const auto bins = histogram.begin();
    for (std::size_t i = 1; i < peaks.size() && valleys.size() < kMaxThresholds; ++i)
        valleys.push_back(
            static_cast<unsigned char>(std::min_element(bins + peaks[i - 1].index, bins + peaks[i].index + 1) - bins));
    return valleys;
}

/// The first pixel from the start down that is dark with its left, right and lower neighbours.
/// The pixels passed on the way are cleared.
std::optional<Point> WalkDownToSeed(GreyImage& dark, const Point& start)
{
    const int x = start.x;
    for (int y = start.y; y < dark.height() - 1; ++y)
    {
        if (dark(x, y) != 0 && dark(x, y + 1) != 0 && dark(x - 1, y) != 0 && dark(x + 1, y) != 0)
            return Point{x, y};
        dark(x, y) = 0;
    }
    return std::nullopt;
}

/// Only squares whose middle row lies between the first and the last dark row count.
bool HasSolidArea(const GreyImage& dark)
{
    constexpr int kHalf = kSolidSide / 2;
    const int width = dark.width();
    const int height = dark.height();
    const int top = Image::GetBoundingBox(dark, vigra::Rect2D(dark.size())).top();
    const int end = dark(0, height - 1) != 0 ? height // above the last row, column 0 is not looked at
                                             : Image::GetBoundingBox(dark, {1, 0, width, height}).bottom();

    std::vector<int> columnSums(width);
    for (int middle = std::max(top, kHalf); middle < std::min(end, height - kHalf); ++middle)
    {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int y = middle - kHalf; y <= middle + kHalf; ++y)
            std::transform(columnSums.begin(), columnSums.end(), dark[y], columnSums.begin(), std::plus<>());
        for (int left = 0; left + kSolidSide <= width; ++left)
            if (std::accumulate(&columnSums[left], &columnSums[left] + kSolidSide, 0) >= kMinSolidPixels)
                return true;
    }
    return false;
}

/// Adds the dark pixels inside the border that touch the region. False if there were none.
bool SweepRegion(GreyImage& region, const GreyImage& dark)
{
    bool grew = false;
    for (int y = 1; y < region.height() - 1; ++y)
        for (int x = 1; x < region.width() - 1; ++x)
            if (dark(x, y) != 0 && region(x, y) == 0 &&
                (region(x, y + 1) | region(x, y - 1) | region(x - 1, y) | region(x + 1, y)) != 0)
            {
                region(x, y) = 1;
                grew = true;
            }
    return grew;
}

/// Follows the left or the right side of the region from row to row, as long as it runs on smoothly.
class CSideFollower
{
public:
    CSideFollower(const GreyImage& region, bool isLeft)
        : region_(region), isLeft_(isLeft), taken_(region.height()), reach_(isLeft ? region.width() : 0)
    {}

    void Start(int row, CContour<int>& points)
    {
        previous_ = FindStep(row).value_or(0);
        Follow(row, points);
        AllowMisses(kMaxMisses);
    }

    void AllowMisses(int count) { missesLeft_ = count; }

    void Follow(int row, CContour<int>& points)
    {
        if (missesLeft_ == 0)
            return;
        // Where the region reaches the window's border, the side lies beyond it.
        const bool reachesBorder = region_(isLeft_ ? 1 : region_.width() - 2, row) != 0;
        const auto column = FindStep(row);
        if (!column || reachesBorder || std::abs(*column - previous_) > kMaxSideStep)
        {
            --missesLeft_;
            return;
        }
        previous_ = *column;
        const int outside = isLeft_ ? *column : *column + 1;
        reach_ = isLeft_ ? std::min(reach_, outside) : std::max(reach_, outside);
        taken_[row] = outside;
        points.Append({outside, row});
    }

    bool HasTaken(const Point& point) const { return taken_[point.y] == point.x; }

    /// The outermost column that was taken; the far end of the window if none was.
    int GetReach() const { return reach_; }

private:
    /// The column just left of the row's first step (for the left side) or its last.
    std::optional<int> FindStep(int row) const
    {
        const int width = region_.width();
        const int numColumns = isLeft_ ? width - 3 : width - 2;
        for (int i = 1; i <= numColumns; ++i)
        {
            const int column = isLeft_ ? i : width - 1 - i;
            if (region_(column, row) != region_(column + 1, row))
                return column;
        }
        return std::nullopt;
    }

    const GreyImage& region_;
    bool isLeft_;
    std::vector<std::optional<int>> taken_; ///< by row
    int reach_;
    int previous_ = 0;
    int missesLeft_ = kMaxMisses;
};

/// Follows both sides from a row below the start point upwards, and then from that row downwards.
void FollowSides(CContour<int>& points, CSideFollower& left, CSideFollower& right, const GreyImage& region,
                 const Point& start)
{
    const auto box = Image::GetBoundingBox(region, vigra::Rect2D(region.size()));
    const int top = box.top() < start.y - kMaxRowsAboveStart ? start.y - kRowsAboveStart : box.top();
    const int bottom = box.bottom() - 1;
    int firstRow = start.y + kRowsBelowStart;
    if (firstRow >= bottom || region(1, firstRow) != 0 || region(region.width() - 2, firstRow) != 0)
        firstRow = bottom;

    const auto followBoth = [&](int row) {
        left.Follow(row, points);
        right.Follow(row, points);
    };
    left.Start(firstRow, points);
    right.Start(firstRow, points);
    for (int row = firstRow - 1; row >= top; --row)
        followBoth(row);

    // Each side goes on from where it ended above, not from the first row. Stored templates depend on this.
    left.AllowMisses(1);
    right.AllowMisses(kMaxMisses);
    for (int row = firstRow + 1; row <= bottom; ++row)
        followBoth(row);
}

/// The points under the region, from the start's column outwards but not beyond the sides: to the left, then the right.
void FollowBottom(CContour<int>& points, const CSideFollower& left, const CSideFollower& right, const GreyImage& region,
                  const Point& start)
{
    const auto take = [&](int column, const CSideFollower& side) {
        const auto run = Image::GetBoundingBox(region, {column, 0, column + 1, region.size().y});
        const Point below{column, run.bottom()};
        if (!run.isEmpty() && !side.HasTaken(below))
            points.Append(below);
    };
    for (int column = start.x; column >= std::max(start.x - kBottomHalfWidth, left.GetReach()); --column)
        take(column, left);
    for (int column = start.x + 1; column <= std::min(start.x + kBottomHalfWidth, right.GetReach()); ++column)
        take(column, right);
}

} // namespace

std::optional<GreyImage> GrowDarkRegion(const GreyImage& window, const Point& start)
{
    if (start.x < 1 || start.x >= window.width() - 1 || start.y < 1 || start.y >= window.height() - 1)
        return std::nullopt;

    for (const unsigned char threshold : FindValleys(MakeSmoothedHistogram(window)))
    {
        GreyImage dark;
        Image::ThresholdAtOrBelow(dark, window, threshold);
        const auto seed = WalkDownToSeed(dark, start);
        if (!seed || !HasSolidArea(dark))
            continue;

        GreyImage region(window.size());
        region(seed->x, seed->y) = 1;
        for (int sweep = 0; sweep < kMaxSweeps; ++sweep)
            if (!SweepRegion(region, dark))
                break;
        return region;
    }
    return std::nullopt;
}

CContour<int> CollectEdgePoints(const GreyImage& region, const Point& start)
{
    CSideFollower left(region, true);
    CSideFollower right(region, false);
    CContour<int> points;
    FollowSides(points, left, right, region, start);
    FollowBottom(points, left, right, region, start);
    return CContour<int>({points.begin(), points.begin() + std::min(points.GetNumPoints(), kMaxEdgePoints)});
}

} // namespace Velnor::Segmentation
