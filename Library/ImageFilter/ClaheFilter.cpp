#include "ImageFilter/ClaheFilter.h"

#include "ImageFilter/ImageFilterError.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

constexpr int kMinRegions = 2;
constexpr int kMaxRegions = 16;

/// No unmasked level reaches this bin, since they span at most 254 levels.
constexpr std::uint32_t kMaskedBin = 255;

/// The pixel lines between the middles of two neighbouring regions; at either end, half a region.
/// For an odd region size the spans end one line short, and the image's last line stays as it is.
struct SSpan
{
    SSpan(int index, int numRegions, int regionSize)
        : before(std::max(index - 1, 0)), after(std::min(index, numRegions - 1)),
          begin(index == 0 ? 0 : before * regionSize + regionSize / 2),
          end(begin + (before == after ? regionSize / 2 : regionSize))
    {}

    int before;
    int after;
    int begin;
    int end;
};

} // namespace

void CClaheFilter::Apply(GreyImage& image)
{
    Enhance(image, {0, static_cast<int>(image.height()), {{0, static_cast<int>(image.width())}}});
}

void CClaheFilter::Apply(GreyImage& destination, const GreyImage& source)
{
    destination = source;
    Apply(destination);
}

void CClaheFilter::Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection)
{
    destination = source;
    Enhance(destination, selection);
}

void CClaheFilter::Enhance(GreyImage& image, const SPixelSelection& selection)
{
    if (regionsAcross_ > kMaxRegions || regionsDown_ > kMaxRegions)
        VELNOR_THROW(CImageFilterError,
                     "Block size for contrast enhancement is exeeding maximum supported size of 16x16");
    if (regionsAcross_ < kMinRegions || regionsDown_ < kMinRegions)
        VELNOR_THROW(CImageFilterError, "Block size is defined too small -- minimum size is 2x2");
    if (image.width() % regionsAcross_ != 0 || image.height() % regionsDown_ != 0)
        VELNOR_THROW(CImageFilterError, "Image size needs to be a multiple of the block size, but isn't");
    if (!(clipFactor_ > 1.0))
        return;

    // The regions cover the image, so that their counts give its grey range too.
    const auto levelCounts = CountRegionLevels(image);
    FindGreyRange(levelCounts);
    if (greyMax_ <= greyMin_)
        VELNOR_THROW(CImageFilterError, "There is something really wrong with the pixel values of the image");
    MakeBinTable();
    Equalise(image, levelCounts, selection);
}

std::vector<CClaheFilter::Bins> CClaheFilter::CountRegionLevels(const GreyImage& image) const
{
    const vigra::Size2D size(image.width() / regionsAcross_, image.height() / regionsDown_);
    std::vector<Bins> levelCounts;
    for (int row = 0; row < regionsDown_; ++row)
        for (int column = 0; column < regionsAcross_; ++column)
            levelCounts.push_back(
                CountLevels(image, vigra::Rect2D(vigra::Point2D(column * size.x, row * size.y), size)));
    return levelCounts;
}

CClaheFilter::Bins CClaheFilter::CountLevels(const GreyImage& image, const vigra::Rect2D& region)
{
    // In tallies that neighbouring pixels take in turn, so that a run of one level does not wait for its own count.
    constexpr std::ptrdiff_t kNumTallies = 4;
    constexpr std::ptrdiff_t kUnrolled = 4 * kNumTallies;
    std::array<Bins, kNumTallies> tallies{};
    for (int y = region.top(); y < region.bottom(); ++y)
    {
        const unsigned char* pixel = image[y] + region.left();
        const unsigned char* const end = pixel + region.width();
        for (; end - pixel >= kUnrolled; pixel += kUnrolled)
            for (std::ptrdiff_t i = 0; i < kUnrolled; ++i)
                ++tallies[i % kNumTallies][pixel[i]];
        for (; pixel != end; ++pixel)
            ++tallies[0][*pixel];
    }
    Bins counts{};
    for (const auto& tally : tallies)
        for (std::uint32_t level = 0; level < kNumBins; ++level)
            counts[level] += tally[level];
    return counts;
}

void CClaheFilter::FindGreyRange(const std::vector<Bins>& levelCounts)
{
    Bins counts{};
    for (const auto& region : levelCounts)
        for (std::uint32_t level = 0; level < kNumBins; ++level)
            counts[level] += region[level];
    // Between the masked levels; without unmasked ones, the range is empty: from 255 down to 0.
    greyMin_ = 255;
    greyMax_ = 0;
    for (int level = 1; level < 255; ++level)
        if (counts[level] > 0)
        {
            greyMin_ = std::min(greyMin_, level);
            greyMax_ = level;
        }
}

void CClaheFilter::MakeBinTable()
{
    binOfGrey_.fill(kMaskedBin);
    std::iota(binOfGrey_.begin() + greyMin_, binOfGrey_.begin() + greyMax_ + 1, 0U);
}

void CClaheFilter::Equalise(GreyImage& image, const std::vector<Bins>& levelCounts,
                            const SPixelSelection& selection) const
{
    const vigra::Size2D size(image.width() / regionsAcross_, image.height() / regionsDown_);
    const auto limit = std::max(static_cast<std::uint32_t>(clipFactor_ * size.x * size.y / kNumBins), 1U);

    std::vector<Bins> maps;
    for (const auto& counts : levelCounts)
    {
        auto& bins = maps.emplace_back(MakeHistogram(counts));
        const auto numCounted = std::accumulate(bins.begin(), bins.end(), 0U);
        ClipAndRedistribute(bins, limit);
        MakeRegionMap(bins, numCounted);
        bins = MapLevels(bins);
    }

    const auto mapAt = [&](int column, int row) -> const Bins& { return maps[row * regionsAcross_ + column]; };
    for (int row = 0; row <= regionsDown_; ++row)
        for (int column = 0; column <= regionsAcross_; ++column)
        {
            const SSpan x(column, regionsAcross_, size.x);
            const SSpan y(row, regionsDown_, size.y);
            InterpolateSubBlock(image, vigra::Rect2D(x.begin, y.begin, x.end, y.end),
                                {mapAt(x.before, y.before), mapAt(x.after, y.before), mapAt(x.before, y.after),
                                 mapAt(x.after, y.after)},
                                selection);
        }
}

/// The bins take the counts of the unmasked levels, from the darkest on; the others stay empty.
CClaheFilter::Bins CClaheFilter::MakeHistogram(const Bins& levelCounts) const
{
    Bins histogram{};
    std::copy(levelCounts.begin() + greyMin_, levelCounts.begin() + greyMax_ + 1, histogram.begin());
    return histogram;
}

void CClaheFilter::ClipAndRedistribute(Bins& histogram, std::uint32_t limit)
{
    std::uint32_t excess = 0;
    for (const auto count : histogram)
        excess += count > limit ? count - limit : 0;

    const std::uint32_t increment = excess / kNumBins;
    const std::uint32_t upper = limit - increment;
    for (auto& count : histogram)
    {
        // A bin that is filled up is charged with its count above `upper`, not with what it takes.
        // Stored templates depend on this.
        if (count <= limit)
            excess -= count > upper ? count - upper : increment;
        count = count > upper ? limit : count + increment;
    }
    SpreadRemainder(histogram, limit, excess);
}

/// Hands out single counts at even distances, until all are placed or no bin takes any more.
void CClaheFilter::SpreadRemainder(Bins& histogram, std::uint32_t limit, std::uint32_t excess)
{
    for (std::uint32_t previous = 0; excess > 0 && excess != previous;)
    {
        previous = excess;
        for (std::uint32_t start = 0; start < kNumBins && excess > 0; ++start)
        {
            const std::uint32_t step = std::max(kNumBins / excess, 1U);
            for (std::uint32_t bin = start; bin + step <= kNumBins && excess > 0; bin += step)
                if (histogram[bin] < limit)
                {
                    ++histogram[bin];
                    --excess;
                }
        }
    }
}

/// Turns the histogram into the region's grey map. That of a wholly masked region stays all zero.
void CClaheFilter::MakeRegionMap(Bins& histogram, std::uint32_t numCounted) const
{
    constexpr double kTruncationGuard = 1e-12;
    if (numCounted == 0)
        return;
    // Held in locals: as far as the compiler knows, a written bin could change the members.
    const double darkest = greyMin_;
    const double brightest = greyMax_;
    const double scale = (brightest - darkest) / numCounted;
    std::uint32_t sum = 0;
    for (auto& bin : histogram)
    {
        sum += bin;
        bin = static_cast<std::uint32_t>(std::min(darkest + sum * scale, brightest) + kTruncationGuard);
    }
}

/// Takes a region's grey map from bins to levels. A masked level maps to itself in every region, so that the
/// interpolation between four regions gives it back unchanged, and needs no branch on it: four equal levels l weigh
/// ((height - y) * width * l + y * width * l) / (width * height), which is exactly l.
CClaheFilter::Bins CClaheFilter::MapLevels(const Bins& greyOfBin) const
{
    Bins greyOfLevel;
    for (std::uint32_t level = 0; level < kNumBins; ++level)
    {
        const auto bin = binOfGrey_[level];
        greyOfLevel[level] = bin == kMaskedBin ? level : greyOfBin[bin];
    }
    return greyOfLevel;
}

/// Interpolates four pixels of a row at a time, in 16-bit lanes, for a sub-block of at most 32767 pixels.
///
/// Each of the four maps is weighed by the product of the pixel's distances to the far sides across and down: the sum
/// of InterpolateSubBlock multiplied out, the same in integers. The weights fit 16 bits, and
/// the sums, at most 255 times the area, fit the 24 bits of a float's mantissa. Divided by the area in floats, a sum
/// that is no multiple of it lies at least 1 / area, more than 2^-15, below the next level, and a float next to a
/// level below 256 lies within 2^-17 of it: the rounded quotient truncates to the exact one.
class CClaheFilter::CPackedInterpolation
{
public:
    static bool Fits(std::uint32_t width, std::uint32_t height)
    {
        return std::uint64_t{width} * height <= std::numeric_limits<std::int16_t>::max();
    }

    CPackedInterpolation(const SCornerMaps& maps, std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), area_(_mm_set1_ps(static_cast<float>(width * height)))
    {
        for (std::uint32_t level = 0; level < kNumBins; ++level)
            maps_[level] = {
                static_cast<std::int16_t>(maps.upperLeft[level]), static_cast<std::int16_t>(maps.upperRight[level]),
                static_cast<std::int16_t>(maps.lowerLeft[level]), static_cast<std::int16_t>(maps.lowerRight[level])};
    }

    /// Maps the pixels of the sub-block's lines `top` to `bottom`, from `left` on while four of them lie before
    /// `right`, and gives the first column that is left on each line.
    std::uint32_t Map(GreyImage& image, const vigra::Point2D& origin, std::uint32_t left, std::uint32_t right,
                      std::uint32_t top, std::uint32_t bottom) const
    {
        const std::uint32_t rest = left + (right - left) / kNumLanes * kNumLanes;
        const __m128i firstAcross = AcrossWeights(left);
        const __m128i secondAcross = AcrossWeights(left + 2);
        // Four pixels on, the weights across of the left maps fall by 4, those of the right ones rise by 4.
        const __m128i stepAcross = _mm_set_epi16(4, -4, 4, -4, 4, -4, 4, -4);
        for (std::uint32_t y = top; y < bottom; ++y)
        {
            // The weights, products of the two, stay below the area and so fit the lanes; the steps are modulo 2^16.
            const __m128i down = DownWeights(y);
            __m128i first = _mm_mullo_epi16(firstAcross, down);
            __m128i second = _mm_mullo_epi16(secondAcross, down);
            const __m128i step = _mm_mullo_epi16(stepAcross, down);
            unsigned char* const row = image[origin.y + static_cast<int>(y)] + origin.x;
            for (unsigned char *pixel = row + left, *const end = row + rest; pixel != end; pixel += kNumLanes)
            {
                const __m128 firstSums = _mm_castsi128_ps(_mm_madd_epi16(MapsOf(pixel[0], pixel[1]), first));
                const __m128 secondSums = _mm_castsi128_ps(_mm_madd_epi16(MapsOf(pixel[2], pixel[3]), second));
                const __m128i sums =
                    _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(firstSums, secondSums, _MM_SHUFFLE(2, 0, 2, 0))),
                                  _mm_castps_si128(_mm_shuffle_ps(firstSums, secondSums, _MM_SHUFFLE(3, 1, 3, 1))));
                const __m128i levels = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sums), area_));
                const __m128i words = _mm_packs_epi32(levels, levels);
                const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
                std::memcpy(pixel, &bytes, sizeof bytes);
                first = _mm_add_epi16(first, step);
                second = _mm_add_epi16(second, step);
            }
        }
        return rest;
    }

private:
    static constexpr std::uint32_t kNumLanes = 4;

    /// The maps of the regions upper left, upper right, lower left and lower right, in the order of the weights.
    struct alignas(8) SLevelMaps
    {
        std::int16_t maps[4];
    };

    /// The weights across of the pixels at x and x + 1, in the order of the maps: each pixel weighs a map by its
    /// distance to the far side.
    __m128i AcrossWeights(std::uint32_t x) const
    {
        const auto toLeft = static_cast<int>(x);
        const auto toRight = static_cast<int>(width_ - x);
        return _mm_set_epi16(toLeft + 1, toRight - 1, toLeft + 1, toRight - 1, toLeft, toRight, toLeft, toRight);
    }

    /// The weights down of line y, in the order of the maps.
    __m128i DownWeights(std::uint32_t y) const
    {
        const auto lower = static_cast<int>(y);
        const auto upper = static_cast<int>(height_ - y);
        return _mm_set_epi16(lower, lower, upper, upper, lower, lower, upper, upper);
    }

    __m128i MapsOf(unsigned char level, unsigned char nextLevel) const
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(maps_[level].maps)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(maps_[nextLevel].maps)));
    }

    std::uint32_t width_;
    std::uint32_t height_;
    __m128 area_;
    std::array<SLevelMaps, kNumBins> maps_;
};

void CClaheFilter::InterpolateSubBlock(GreyImage& image, const vigra::Rect2D& block, const SCornerMaps& maps,
                                       const SPixelSelection& selection) const
{
    const std::uint32_t width = block.width();
    const std::uint32_t height = block.height();
    const int top = std::max(block.top(), selection.firstRow);
    const int bottom = std::min(block.bottom(), selection.endRow);
    // Packed for the first span that reaches the sub-block.
    std::optional<CPackedInterpolation> packed;
    // Held apart from the record of the maps, which a written pixel might change as far as the compiler knows.
    const std::uint32_t* const upperLeft = maps.upperLeft.data();
    const std::uint32_t* const upperRight = maps.upperRight.data();
    const std::uint32_t* const lowerLeft = maps.lowerLeft.data();
    const std::uint32_t* const lowerRight = maps.lowerRight.data();
    for (const auto& span : selection.columns)
    {
        const auto left = static_cast<std::uint32_t>(std::max(span.first - block.left(), 0));
        const auto right = static_cast<std::uint32_t>(std::clamp(span.end - block.left(), 0, block.width()));
        if (left >= right || top >= bottom)
            continue;
        if (!packed && CPackedInterpolation::Fits(width, height))
            packed.emplace(maps, width, height);
        const auto first = static_cast<std::uint32_t>(top - block.top());
        const auto end = static_cast<std::uint32_t>(bottom - block.top());
        const std::uint32_t rest = packed ? packed->Map(image, block.upperLeft(), left, right, first, end) : left;
        for (int line = top; line < bottom; ++line)
        {
            const auto y = static_cast<std::uint32_t>(line - block.top());
            unsigned char* const row = image[line] + block.left();
            for (std::uint32_t x = rest; x < right; ++x)
            {
                const auto level = row[x];
                const auto upper = (width - x) * upperLeft[level] + x * upperRight[level];
                const auto lower = (width - x) * lowerLeft[level] + x * lowerRight[level];
                row[x] = static_cast<unsigned char>(((height - y) * upper + y * lower) / (width * height));
            }
        }
    }
}

} // namespace Velnor::ImageFilter
