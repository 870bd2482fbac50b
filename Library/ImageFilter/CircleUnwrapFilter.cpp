#include "ImageFilter/CircleUnwrapFilter.h"

#include "ImageFilter/ImageFilterError.h"
#include "Utils/DirectionSweep.h"
#include "Utils/Numeric.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

/// A ray along an axis must stay on its pixel line, whatever the rounding of its direction.
double AlongAxis(double step)
{
    constexpr double kAxisTolerance = 1e-15;
    return std::abs(step) < kAxisTolerance ? 0.0 : step;
}

/// The step of each direction.
std::vector<Utils::SPoint2D<double>> GetSteps(int directions)
{
    const auto& swept = Utils::GetSweptDirections(directions);
    std::vector<Utils::SPoint2D<double>> steps;
    steps.reserve(swept.size());
    for (const auto& [cosine, sine] : swept)
        steps.push_back({AlongAxis(cosine), AlongAxis(sine)});
    return steps;
}

/// The sample points of four directions, which move outwards together, each point's x and y in one register.
///
/// It takes a walk in which every position lies within 2^31 of 0, so that truncation gives its integer part, and a
/// source whose columns and rows fit 16 bits and the offsets of whose pixels fit 31.
class CRayGroup
{
public:
    static constexpr int kNumLanes = 4;

    static bool CanWalk(const Utils::SPoint2D<double>& centre, int distances, int sourceWidth, int sourceHeight)
    {
        // A step, of unit length as far as its rounding allows, and the roundings of the sums move a point by far
        // less than 2 a step.
        constexpr double kMaxMove = 2.0;
        constexpr double kMaxPosition = 1U << 30U;
        constexpr int kMaxCoordinate = std::numeric_limits<std::int16_t>::max();
        return sourceWidth <= kMaxCoordinate && sourceHeight <= kMaxCoordinate + 1 &&
               std::max(centre.x, centre.y) + kMaxMove * distances < kMaxPosition;
    }

    /// Lanes past the last direction keep a step of 0, and their pixels are never read.
    CRayGroup(const Utils::SPoint2D<double>* steps, int numDirections, const Utils::SPoint2D<double>& centre,
              int sourceWidth, int sourceHeight)
        : last_(RepeatPair(sourceWidth - 1, sourceHeight - 1)), rowLength_(RepeatPair(1, sourceWidth))
    {
        for (int lane = 0; lane < kNumLanes; ++lane)
        {
            points_[lane] = _mm_set_pd(centre.y, centre.x);
            steps_[lane] = lane < numDirections ? _mm_set_pd(steps[lane].y, steps[lane].x) : _mm_setzero_pd();
        }
    }

    /// Moves every point one step outwards. The four ints are the offsets in the source of their nearest pixels.
    ///
    /// Each coordinate is as Utils::ClampToIndex gives it: the integer part of a position, packed into 16 bits with
    /// saturation and then clamped to the source, is that of the position clamped first, unless the position lies
    /// outside the source, where both give the border.
    __m128i Advance()
    {
        __m128i truncated[kNumLanes];
        for (int lane = 0; lane < kNumLanes; ++lane)
        {
            points_[lane] = _mm_add_pd(points_[lane], steps_[lane]);
            truncated[lane] = _mm_cvttpd_epi32(points_[lane]);
        }
        const __m128i coordinates = _mm_packs_epi32(_mm_unpacklo_epi64(truncated[0], truncated[1]),
                                                    _mm_unpacklo_epi64(truncated[2], truncated[3]));
        const __m128i clamped = _mm_min_epi16(_mm_max_epi16(coordinates, _mm_setzero_si128()), last_);
        return _mm_madd_epi16(clamped, rowLength_);
    }

private:
    /// The two values in the 16-bit lanes of the x and the y of each point.
    static __m128i RepeatPair(int x, int y)
    {
        const auto pair = static_cast<int>(static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(y) << 16U);
        return _mm_set1_epi32(pair);
    }

    __m128d points_[kNumLanes];
    __m128d steps_[kNumLanes];
    __m128i last_;      ///< the last column and row, for each point
    __m128i rowLength_; ///< 1 and the source's width, for each point: the weights of column and row in an offset
};

/// Writes `numLanes` neighbouring columns of the polar image, one row for each distance.
void WalkGroup(CRayGroup& rays, int numLanes, unsigned char* column, int rowLength, int distances,
               const unsigned char* source)
{
    for (int distance = 0; distance < distances; ++distance, column += rowLength)
    {
        alignas(16) std::uint32_t offsets[CRayGroup::kNumLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), rays.Advance());
        for (int lane = 0; lane < numLanes; ++lane)
            column[lane] = source[offsets[lane]];
    }
}

/// The same walk for what CRayGroup cannot take, a direction and a pixel at a time.
void WalkEach(unsigned char* destination, const std::vector<Utils::SPoint2D<double>>& steps, int distances,
              const Utils::SPoint2D<double>& centre, const unsigned char* source, int sourceWidth, int sourceHeight)
{
    const std::size_t directions = steps.size();
    for (std::size_t column = 0; column < directions; ++column)
    {
        auto point = centre;
        for (int distance = 0; distance < distances; ++distance)
        {
            point.x += steps[column].x;
            point.y += steps[column].y;
            // Widened to size_t, row times width plus column cannot overflow, since the source lies in memory.
            const auto row = static_cast<std::size_t>(Utils::ClampToIndex(point.y, sourceHeight));
            destination[distance * directions + column] =
                source[row * sourceWidth + Utils::ClampToIndex(point.x, sourceWidth)];
        }
    }
}

} // namespace

void CCircleUnwrapFilter::SetCentre(const Utils::SPoint2D<double>& centre)
{
    if (!(centre.x >= 0.0 && centre.y >= 0.0))
        VELNOR_THROW(CImageFilterError, "Got invalid centre, cannot unwrap.");
    centre_ = centre;
}

void CCircleUnwrapFilter::Unwrap(unsigned char* destination, int directions, int distances, const unsigned char* source,
                                 int sourceWidth, int sourceHeight) const
{
    const auto steps = GetSteps(directions);
    if (!CRayGroup::CanWalk(centre_, distances, sourceWidth, sourceHeight))
    {
        WalkEach(destination, steps, distances, centre_, source, sourceWidth, sourceHeight);
        return;
    }
    // Direction by direction, each point moves by repeated addition: a product would round differently, and hit
    // other pixels. The four of a group stay in registers all the way out.
    for (int first = 0; first < directions; first += CRayGroup::kNumLanes)
    {
        const int numLanes = std::min(CRayGroup::kNumLanes, directions - first);
        CRayGroup rays(steps.data() + first, numLanes, centre_, sourceWidth, sourceHeight);
        // With a constant count, the compiler unrolls the writes of a full group.
        if (numLanes == CRayGroup::kNumLanes)
            WalkGroup(rays, CRayGroup::kNumLanes, destination + first, directions, distances, source);
        else
            WalkGroup(rays, numLanes, destination + first, directions, distances, source);
    }
}

void CCircleUnwrapFilter::Apply(VelnorImage& destination, const VelnorImage& source) const
{
    Unwrap(destination.data, static_cast<int>(destination.width), static_cast<int>(destination.height), source.data,
           static_cast<int>(source.width), static_cast<int>(source.height));
}

void CCircleUnwrapFilter::Apply(GreyImage& destination, const GreyView& source) const
{
    Unwrap(destination.begin(), destination.width(), destination.height(), source.data(), source.width(),
           source.height());
}

} // namespace Velnor::ImageFilter
