#include "ImageFilter/CircleUnwrapFilter.h"

#include "ImageFilter/ImageFilterError.h"
#include "Utils/DirectionSweep.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

/// One coordinate of two directions, as one register holds them.
struct alignas(16) SLanePair
{
    double lanes[2];
};

/// The sample points of all directions, which move outwards together, two directions at a time.
class CRays
{
public:
    CRays(int directions, const Utils::SPoint2D<double>& centre, int sourceWidth, int sourceHeight)
        : directions_(directions), xSteps_(NumPairs(directions)), ySteps_(xSteps_.size()),
          xs_(xSteps_.size(), {{centre.x, centre.x}}), ys_(xSteps_.size(), {{centre.y, centre.y}}),
          lastColumn_(_mm_set1_pd(sourceWidth - 1.0)), lastRow_(_mm_set1_pd(sourceHeight - 1.0)),
          width_(_mm_set1_epi32(sourceWidth))
    {
        // A lane past the last direction keeps a step of 0, and its pixel is never read.
        Utils::CDirectionSweep direction(directions);
        for (int i = 0; i < directions; ++i, direction.Advance())
        {
            xSteps_[i / 2].lanes[i % 2] = AlongAxis(direction.GetCos());
            ySteps_[i / 2].lanes[i % 2] = AlongAxis(direction.GetSin());
        }
    }

    /// Moves every point one step outwards, and writes the nearest source pixel of each direction.
    void Advance(unsigned char* destination, const unsigned char* source)
    {
        const std::size_t numFullPairs = directions_ / 2;
        for (std::size_t pair = 0; pair < numFullPairs; ++pair)
        {
            const auto offsets = AdvancePair(pair);
            destination[2 * pair] = source[offsets[0]];
            destination[2 * pair + 1] = source[offsets[1]];
        }
        if (directions_ % 2 != 0)
            destination[directions_ - 1] = source[AdvancePair(numFullPairs)[0]];
    }

private:
    static std::size_t NumPairs(int directions) { return (directions + 1) / 2; }

    /// A ray along an axis must stay on its pixel line, whatever the rounding of its direction.
    static double AlongAxis(double step)
    {
        constexpr double kAxisTolerance = 1e-15;
        return std::abs(step) < kAxisTolerance ? 0.0 : step;
    }

    /// Each lane as Utils::ClampToIndex gives it: maxpd and minpd choose as std::max(0.0, p) and std::min(last, p)
    /// do, also for a position that is not a number, and the conversion truncates as a cast does. The two indices
    /// come out in the lower two of the four ints.
    static __m128i ClampToIndices(__m128d positions, __m128d last)
    {
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(positions, _mm_setzero_pd()), last));
    }

    /// The offsets in the source of the pixels of the pair's two points, after their step. By repeated addition: a
    /// product would round differently, and hit other pixels. An offset of the source's last pixel fits, in every
    /// platform's size_t, since the source lies in memory.
    std::array<std::size_t, 2> AdvancePair(std::size_t pair)
    {
        const __m128d x = _mm_add_pd(_mm_load_pd(xs_[pair].lanes), _mm_load_pd(xSteps_[pair].lanes));
        const __m128d y = _mm_add_pd(_mm_load_pd(ys_[pair].lanes), _mm_load_pd(ySteps_[pair].lanes));
        _mm_store_pd(xs_[pair].lanes, x);
        _mm_store_pd(ys_[pair].lanes, y);

        // Widened to 64 bits, row times width plus column cannot overflow.
        const __m128i zero = _mm_setzero_si128();
        const __m128i columns = _mm_unpacklo_epi32(ClampToIndices(x, lastColumn_), zero);
        const __m128i rows = _mm_unpacklo_epi32(ClampToIndices(y, lastRow_), zero);
        alignas(16) std::uint64_t offsets[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm_add_epi64(_mm_mul_epu32(rows, width_), columns));
        return {static_cast<std::size_t>(offsets[0]), static_cast<std::size_t>(offsets[1])};
    }

    int directions_;
    std::vector<SLanePair> xSteps_;
    std::vector<SLanePair> ySteps_;
    std::vector<SLanePair> xs_;
    std::vector<SLanePair> ys_;
    __m128d lastColumn_;
    __m128d lastRow_;
    __m128i width_; ///< in the even ints, which the multiplication takes
};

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
    CRays rays(directions, centre_, sourceWidth, sourceHeight);
    for (int distance = 0; distance < distances; ++distance, destination += directions)
        rays.Advance(destination, source);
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
