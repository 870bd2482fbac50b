#include "Utils/Contour.h"

#include "Utils/Circle.h"
#include "Utils/UtilsError.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>

namespace Velnor::Utils
{
namespace
{

constexpr int kNumSectors = 36;
constexpr int kSectorDegrees = 360 / kNumSectors;
constexpr int kSectorsPerQuadrant = kNumSectors / 4;

/// A direction this close to a sector's edge, as a fraction of |dx| + |dy|, or about a billionth of a radian, is placed
/// by the arc tangent itself. Its roundings move an angle by less than 1e-14 radians, so elsewhere both agree.
constexpr double kEdgeMargin = 1e-9;

/// The definition, which the fast path must match.
int GetSectorByArcTangent(double dx, double dy)
{
    const double degrees = (std::atan2(dy, dx) + kPi) * 180.0 / kPi;
    return ClampToIndex(degrees / kSectorDegrees, kNumSectors + 1) % kNumSectors;
}

/// The tangents of the edges inside a quadrant: 10, 20 ... 80 degrees.
const auto kEdgeTangents = [] {
    std::array<double, kSectorsPerQuadrant - 1> tangents{};
    for (std::size_t edge = 0; edge < tangents.size(); ++edge)
        tangents[edge] = std::tan((edge + 1.0) * kSectorDegrees * kPi / 180.0);
    return tangents;
}();

/// The slopes of the edges of a quadrant's sectors, from the first axis to the second: 0, the tangents, and infinity.
const auto kSectorBounds = [] {
    std::array<double, kSectorsPerQuadrant + 1> bounds{};
    std::copy(kEdgeTangents.begin(), kEdgeTangents.end(), bounds.begin() + 1);
    bounds.back() = std::numeric_limits<double>::infinity();
    return bounds;
}();

/// The share of a quadrant's direction (u, v) that is v, v / (u + v), falls into one of this many equal steps, which
/// the guess table maps to a sector.
constexpr int kGuessSteps = 1024;

/// An edge whose share, tangent / (1 + tangent), lies this far from every share of a step, at least, is clear of every
/// direction whose share the step holds: `v - u * tangent` is (u + v) (1 + tangent) times the difference of the shares,
/// so that it passes the margin a thousandfold, while its roundings, and those of the share, are some 1e-15 (u + v).
constexpr double kSureShareDistance = 1e-6;

struct SSectorGuess
{
    unsigned char sector; ///< that of the middle of the step
    bool isSure;          ///< every edge lies clear of the whole step: the sector is that of every share in it
};

/// By step. A step that holds an edge guesses one of its sectors, which the confirmation then refuses for the
/// directions on the other side; any guess is safe, as only a confirmed or a sure one is taken.
const auto kSectorGuesses = [] {
    std::array<SSectorGuess, kGuessSteps> guesses{};
    for (int step = 0; step < kGuessSteps; ++step)
    {
        const double share = (step + 0.5) / kGuessSteps;
        const double slope = share / (1.0 - share);
        const double first = static_cast<double>(step) / kGuessSteps;
        const double last = (step + 1.0) / kGuessSteps;
        const auto isClear = [&](double tangent) {
            const double edgeShare = tangent / (1.0 + tangent);
            return edgeShare < first - kSureShareDistance || edgeShare > last + kSureShareDistance;
        };
        guesses[step] = {static_cast<unsigned char>(std::count_if(kEdgeTangents.begin(), kEdgeTangents.end(),
                                                                  [&](double tangent) { return tangent < slope; })),
                         std::all_of(kEdgeTangents.begin(), kEdgeTangents.end(), isClear)};
    }
    return guesses;
}();

/// The sector of GetAngularSector, inlined where it is called for every point.
inline int FindSector(double dx, double dy)
{
    // Each quadrant starts at a sector's edge. Turned into the first, the direction is (u, v) with u, v > 0.
    const bool isRight = dx > 0.0;
    const bool isBelow = dy > 0.0;
    const int firstSector = (isBelow ? 2 : 0) * kSectorsPerQuadrant + (isRight == isBelow ? 0 : kSectorsPerQuadrant);
    const double u = isRight == isBelow ? std::abs(dx) : std::abs(dy);
    const double v = isRight == isBelow ? std::abs(dy) : std::abs(dx);

    // Also false for the axes, and for what is not a finite number.
    const double margin = kEdgeMargin * (u + v);
    if (!(u > margin && v > margin && u + v < std::numeric_limits<double>::infinity()))
        return GetSectorByArcTangent(dx, dy);
    // The share of v guesses the sector, and away from the edges it knows it. Otherwise, if both edges of the guessed
    // sector lie clear of the direction, each on its side, so do all edges, as `v - u * bound` falls as the bound
    // rises, also when rounded: the halving would give the same sector. Only near an edge does the guess go
    // unconfirmed.
    const int step = std::min(static_cast<int>(v / (u + v) * kGuessSteps), kGuessSteps - 1);
    const auto [guess, isSure] = kSectorGuesses[step];
    if (isSure)
        return firstSector + guess;
    if (v - u * kSectorBounds[guess] > margin && v - u * kSectorBounds[guess + 1] < -margin)
        return firstSector + guess;
    // Halving the quadrant's nine sectors, each edge looked at must lie clear of the direction.
    int first = 0;
    int last = kSectorsPerQuadrant - 1;
    while (first < last)
    {
        const int middle = (first + last) / 2;
        const double beyondEdge = v - u * kEdgeTangents[middle];
        if (std::abs(beyondEdge) <= margin)
            return GetSectorByArcTangent(dx, dy);
        if (beyondEdge > 0.0)
            first = middle + 1;
        else
            last = middle;
    }
    return firstSector + first;
}

/// The x of two points in the low and high lanes of one register, their y in another.
struct SPointPair
{
    __m128d x;
    __m128d y;
};

SPointPair LoadPointPair(const SPoint2D<int>* points)
{
    static_assert(sizeof(SPoint2D<int>) == 2 * sizeof(int));
    const __m128i xy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points));
    const __m128i xxyy = _mm_shuffle_epi32(xy, _MM_SHUFFLE(3, 1, 2, 0));
    return {_mm_cvtepi32_pd(xxyy), _mm_cvtepi32_pd(_mm_unpackhi_epi64(xxyy, xxyy))};
}

SPointPair LoadPointPair(const SPoint2D<double>* points)
{
    return {_mm_setr_pd(points[0].x, points[1].x), _mm_setr_pd(points[0].y, points[1].y)};
}

} // namespace

int GetAngularSector(double dx, double dy)
{
    return FindSector(dx, dy);
}

template <typename T>
CContour<T>::CContour(const T* xs, const T* ys, int count)
{
    if (!xs || !ys)
        VELNOR_THROW(CUtilsError, "Construction::Got NULL pointer");
    points_.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i)
        points_.push_back({xs[i], ys[i]});
}

template <typename T>
void CContour<T>::GetCoordinates(boost::shared_array<T>& xs, boost::shared_array<T>& ys) const
{
    xs.reset(new T[points_.size()]);
    ys.reset(new T[points_.size()]);
    std::transform(begin(), end(), xs.get(), [](const Point& point) { return point.x; });
    std::transform(begin(), end(), ys.get(), [](const Point& point) { return point.y; });
}

template <typename T>
SExtent<T> CContour<T>::GetExtent() const
{
    SExtent<T> extent{points_.front(), points_.front()};
    for (const auto& point : points_)
        extent = {{std::min(extent.min.x, point.x), std::min(extent.min.y, point.y)},
                  {std::max(extent.max.x, point.x), std::max(extent.max.y, point.y)}};
    return extent;
}

template <typename T>
double CContour<T>::GetRmsDistance(const CCircle<double>& circle) const
{
    // The squared errors of two points at a time, each lane as GetDistance and Square form them; they are added one by
    // one, in the order of the points.
    const __m128d centreX = _mm_set1_pd(circle.GetX());
    const __m128d centreY = _mm_set1_pd(circle.GetY());
    const __m128d radius = _mm_set1_pd(circle.GetRadius());
    double sum = 0.0;
    std::size_t i = 0;
    for (; i + 2 <= points_.size(); i += 2)
    {
        const auto [x, y] = LoadPointPair(points_.data() + i);
        const __m128d dx = _mm_sub_pd(x, centreX);
        const __m128d dy = _mm_sub_pd(y, centreY);
        const __m128d error = _mm_sub_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), radius);
        const __m128d squares = _mm_mul_pd(error, error);
        sum += _mm_cvtsd_f64(squares);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(squares, squares));
    }
    for (; i < points_.size(); ++i)
        sum += Square(GetDistance(points_[i], circle.GetCentre()) - circle.GetRadius());
    return std::sqrt(sum / GetNumPoints());
}

template <typename T>
int CContour<T>::GetAngularCoverage(const SPoint2D<double>& centre) const
{
    std::bitset<kNumSectors> covered;
    for (auto point = points_.begin(); point != points_.end() && !covered.all(); ++point)
        covered[FindSector(point->x - centre.x, point->y - centre.y)] = true;
    return kSectorDegrees * static_cast<int>(covered.count());
}

template <typename T>
SPolygonStatistics CContour<T>::MeasurePolygon() const
{
    double twiceArea = 0.0;
    double perimeter = 0.0;
    SPoint2D<double> moment;
    for (std::size_t i = 0; i < points_.size(); ++i)
    {
        const auto from = PointToDouble(points_[i]);
        const auto to = PointToDouble(points_[i + 1 < points_.size() ? i + 1 : 0]);
        const double cross = from.x * to.y - to.x * from.y;
        twiceArea += cross;
        moment.x += (from.x + to.x) * cross;
        moment.y += (from.y + to.y) * cross;
        perimeter += GetDistance(from, to);
    }

    const double area = std::abs(0.5 * twiceArea);
    if (area == 0.0)
        return {};
    // The absolute values make the centroid independent of the direction of the trace.
    return {{std::abs(moment.x) / (6.0 * area), std::abs(moment.y) / (6.0 * area)},
            area,
            4 * kPi * area / Square(perimeter)};
}

template <typename T>
void CContour<T>::GetCentreOfMass(SPoint2D<double>& centre, double& area, double& compactness) const
{
    if (GetNumPoints() < kMinPointsForCentreOfMass)
        VELNOR_THROW(CUtilsError, "Don't have enough points to calculate centre of mass");
    const auto polygon = MeasurePolygon();
    area = polygon.area;
    compactness = polygon.compactness;
    if (area != 0.0)
        centre = polygon.centroid;
}

template class CContour<int>;
template class CContour<double>;

} // namespace Velnor::Utils
