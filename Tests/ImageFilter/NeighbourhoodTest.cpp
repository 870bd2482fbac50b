// The filters that work on the pixels around each pixel, against slow and obvious twins.

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/BinMorphFilter.h"
#include "ImageFilter/ClaheFilter.h"
#include "ImageFilter/GradientFilter.h"
#include "ImageFilter/ImageFilterError.h"
#include "ImageFilter/LocalMaxFilter.h"
#include "ImageFilter/MedianFilter.h"
#include "ImageFilter/RegionSizeFilter.h"
#include "ImageFilter/SpecRegionDilationFilter.h"
#include "Support/TestImages.h"
#include "Utils/WideRegisters.h"

#include <vigra/flatmorphology.hxx>
#include <vigra/labelimage.hxx>

using namespace Velnor;
using namespace Velnor::ImageFilter;
using Synthetic::MakeNoise;
using ::testing::Each;

namespace
{

/// Wraps round at the sides, and mirrors at top and bottom.
int PixelAt(const GreyImage& image, int x, int y)
{
    const int width = image.width();
    const int last = image.height() - 1;
    return image((x + width) % width, y > last ? 2 * last - y : std::abs(y));
}

BinaryImage ToBinary(const GreyImage& image)
{
    BinaryImage binary(image.size());
    std::copy(image.begin(), image.end(), binary.begin());
    return binary;
}

Bytes Morph(int operation, const GreyImage& source, const Bytes& mask, int maskWidth)
{
    const boost::shared_array<unsigned char> elements(new unsigned char[mask.size()]);
    std::copy(mask.begin(), mask.end(), elements.get());
    CBinMorphFilter filter;
    filter.SetMask(elements, maskWidth, static_cast<int>(mask.size()) / maskWidth);
    filter.SetOperation(operation);
    auto destination = MakeFlatImage(source.width(), source.height(), 9);
    filter.Apply(destination, source);
    return PixelsOf(destination);
}

bool IsSelected(const SPixelSelection& selection, int x, int y)
{
    const auto& spans = selection.columns;
    return y >= selection.firstRow && y < selection.endRow &&
           std::any_of(spans.begin(), spans.end(), [=](const auto& span) { return x >= span.first && x < span.end; });
}

/// The selected pixels of an image, and elsewhere those of another.
GreyImage Combine(const GreyImage& selected, const SPixelSelection& selection, const GreyImage& others)
{
    return PaintImage(selected.width(), selected.height(),
                      [&](int x, int y) { return IsSelected(selection, x, y) ? selected(x, y) : others(x, y); });
}

/// Where a pixel lies along one axis of the contrast enhancement: the regions whose maps it takes, and its place in
/// the span between their middles. The span at either end is half a region, and its maps are one region's.
struct SClaheSpan
{
    int before;
    int after;
    int offset;
    int length;
};

SClaheSpan FindClaheSpan(int position, int regionSize, int numRegions)
{
    const int half = regionSize / 2;
    if (position < half)
        return {0, 0, position, half};
    const int before = std::min((position - half) / regionSize, numRegions - 1);
    const int begin = before * regionSize + half;
    return before == numRegions - 1 ? SClaheSpan{before, before, position - begin, half}
                                    : SClaheSpan{before, before + 1, position - begin, regionSize};
}

bool IsMaskedForClahe(int level)
{
    return level == 0 || level == 255;
}

/// The plain equalisation of the levels in a region, between the darkest and the brightest unmasked level of the
/// image. Masked levels keep theirs.
std::array<int, 256> EqualiseRegion(const GreyImage& source, const vigra::Rect2D& region, int darkest, int brightest)
{
    std::array<unsigned, 256> counts{};
    for (int y = region.top(); y < region.bottom(); ++y)
        for (int x = region.left(); x < region.right(); ++x)
            counts[source(x, y)] += IsMaskedForClahe(source(x, y)) ? 0 : 1;
    const unsigned numCounted = std::accumulate(counts.begin(), counts.end(), 0U);
    const double scale = static_cast<double>(brightest - darkest) / numCounted;
    std::array<int, 256> map{};
    unsigned below = 0;
    for (int level = 0; level < 256; ++level)
    {
        below += counts[level];
        map[level] = IsMaskedForClahe(level)
                         ? level
                         : static_cast<int>(std::min<double>(darkest + below * scale, brightest) + 1e-12);
    }
    return map;
}

/// Contrast enhancement where no level is clipped: each region's grey map is its plain equalisation, and each pixel
/// weighs the maps of the four regions around it by its distances to their middles. An odd region size leaves the
/// pixels past the last middle as they are.
GreyImage EqualiseUnclipped(const GreyImage& source, int across, int down)
{
    int darkest = 255;
    int brightest = 0;
    for (const int level : PixelsOf(source))
        if (!IsMaskedForClahe(level))
        {
            darkest = std::min(darkest, level);
            brightest = std::max(brightest, level);
        }
    const int regionWidth = source.width() / across;
    const int regionHeight = source.height() / down;
    std::vector<std::array<int, 256>> maps;
    for (int row = 0; row < down; ++row)
        for (int column = 0; column < across; ++column)
            maps.push_back(EqualiseRegion(source,
                                          vigra::Rect2D(vigra::Point2D(column * regionWidth, row * regionHeight),
                                                        vigra::Size2D(regionWidth, regionHeight)),
                                          darkest, brightest));
    return PaintImage(source.width(), source.height(), [&](int x, int y) {
        const auto alongX = FindClaheSpan(x, regionWidth, across);
        const auto alongY = FindClaheSpan(y, regionHeight, down);
        const int level = source(x, y);
        if (alongX.offset >= alongX.length || alongY.offset >= alongY.length)
            return level;
        const auto mapAt = [&](int column, int row) { return maps[row * across + column][level]; };
        const int upper = (alongX.length - alongX.offset) * mapAt(alongX.before, alongY.before) +
                          alongX.offset * mapAt(alongX.after, alongY.before);
        const int lower = (alongX.length - alongX.offset) * mapAt(alongX.before, alongY.after) +
                          alongX.offset * mapAt(alongX.after, alongY.after);
        return ((alongY.length - alongY.offset) * upper + alongY.offset * lower) / (alongX.length * alongY.length);
    });
}

/// The filter as its rule says: each result the previous one of its row, brought between the window's two middle
/// ranks; the first of a row the lower one.
GreyImage MedianByTheRule(const GreyImage& source, vigra::Size2D size)
{
    int previous = 0;
    return PaintImage(source.width(), source.height(), [&](int x, int y) {
        std::vector<int> window(size.area());
        for (int i = 0; i < size.area(); ++i)
            window[i] = PixelAt(source, x + i % size.x - size.x / 2, y + i / size.x - size.y / 2);
        std::sort(window.begin(), window.end());
        return previous = std::clamp(x == 0 ? 0 : previous, window[size.area() / 2 - 1], window[size.area() / 2]);
    });
}

} // namespace

TEST(Median, KeepsThePreviousResultBetweenTheTwoMiddleRanks)
{
    const struct
    {
        const char* what;
        GreyImage source;
    } sources[] = {
        {"noise", ToImage(MakeNoise(31, 14, 1))},
        {"four levels about a multiple of 16", ToImage(MakeNoise(37, 18, 2, 14, 17))},
        {"levels far from a multiple of 16 on either side of it",
         PaintImage(34, 20,
                    [](int x, int y) {
                        return std::array{3, 15, 16, 28}[(x * x + 5 * y + x * y) % 4];
                    })},
        {"black and white", PaintImage(33, 17, [](int x, int y) { return (x * 7 + y * y) % 5 < 2 ? 0 : 255; })},
        {"levels next to black and white",
         PaintImage(35, 16, [](int x, int y) { return (x * x + 3 * y) % 7 < 3 ? (x + y) % 2 : 254 + x * y % 2; })},
        {"flat", MakeFlatImage(32, 15, 255)},
        {"steps", PaintImage(36, 19, [](int x, int y) { return (x / 6 + y / 4) % 3 * 120; })},
    };
    // Counts of a byte reach 255 values in a window of 15 by 17; one of 17 by 17 is counted otherwise. The widths 5, 7,
    // 9 and 13 have code of their own. The whole image, and some rows alone, at the top, inside and at the bottom, and
    // spans of columns: the others stay 0. The second span lies far enough from the first to be walked from a previous
    // result that may have any level. Both the walks of SSE2 and those of AVX2, where the processor has it.
    for (const auto& test : sources)
        for (const auto& size : {vigra::Size2D(3, 3), {9, 3}, {5, 5}, {7, 7}, {13, 13}, {15, 17}, {17, 17}})
        {
            const auto& source = test.source;
            const auto expected = MedianByTheRule(source, size);
            GreyImage filtered;
            CMedianFilter(size.y, size.x).Apply(filtered, source);
            EXPECT_EQ(PixelsOf(filtered), PixelsOf(expected)) << test.what << ", " << size;

            const int width = source.width();
            const int height = source.height();
            const std::vector<SPixelSelection::SSpan> allColumns{{0, width}};
            const std::vector<SPixelSelection::SSpan> someColumns{{2, 5}, {24, 27}, {width - 3, width}};
            std::vector<SPixelSelection> selections;
            for (const auto& range : {std::pair(0, height), {0, 3}, {5, 6}, {height - 4, height}, {7, 7}})
                for (const auto& columns : {allColumns, someColumns})
                    selections.push_back({range.first, range.second, columns});
            for (const bool wide : {false, Velnor::Utils::HasAvx2()})
                for (const auto& selection : selections)
                {
                    CMedianFilter(size.y, size.x).Apply(filtered, source, selection, wide);
                    EXPECT_EQ(PixelsOf(filtered), PixelsOf(Combine(expected, selection, GreyImage(source.size()))))
                        << test.what << ", " << size << ", " << selection.firstRow << ", " << selection.columns.size()
                        << ", " << wide;
                }
        }
}

// In a tile of the window's size that holds one dark value fewer than bright ones, every window's two middle ranks are
// dark and bright, and no walk from an unknown previous result settles: the row is walked from its start. Right of a
// bright band, windows that reach into it settle on bright, further from the span than a short walk starts.
TEST(Median, GivesTheColumnsOfTheWholeImageWhereAWalkDoesNotSettle)
{
    const auto tile = [](int x, int y) { return (x % 13) * 13 + y % 13 < 84 ? 40 : 200; };
    const struct
    {
        const char* what;
        GreyImage source;
    } sources[] = {
        {"tiles", PaintImage(64, 30, tile)},
        {"tiles right of a bright band", PaintImage(64, 30, [&](int x, int y) { return x < 24 ? 200 : tile(x, y); })},
    };
    for (const auto& test : sources)
    {
        GreyImage whole;
        CMedianFilter(13, 13).Apply(whole, test.source);
        GreyImage selected;
        CMedianFilter(13, 13).Apply(selected, test.source, {0, 30, {{40, 50}}});
        for (int y = 0; y < 30; ++y)
            for (int x = 40; x < 50; ++x)
                ASSERT_EQ(selected(x, y), whole(x, y)) << test.what << ", " << x << ", " << y;
    }
}

TEST(Gradient, EqualsItsDefinition)
{
    // The magnitudes of an image of more than a frame of 640 by 480 are computed twice, not held.
    for (const auto& size : {vigra::Size2D(23, 9), {1601, 193}})
    {
        const auto source = ToImage(MakeNoise(size.x, size.y, 2));
        const auto magnitude = [&](int x, int y) {
            double gx = 0;
            double gy = 0;
            for (int i = -1; i <= 1; ++i)
            {
                const double weight = i == 0 ? 15.663950412483182 : 5.681786056422592;
                gx += weight * (PixelAt(source, x + 1, y + i) - PixelAt(source, x - 1, y + i));
                gy += weight * (PixelAt(source, x + i, y + 1) - PixelAt(source, x + i, y - 1));
            }
            return std::hypot(gx, gy);
        };
        double strongest = 0;
        for (int i = 0; i < size.area(); ++i)
            strongest = std::max(strongest, magnitude(i % size.x, i / size.x));

        GreyImage gradient(source.size());
        CGradientFilter::Apply(gradient, source);
        EXPECT_EQ(
            PixelsOf(gradient),
            PixelsOf(PaintImage(size.x, size.y, [&](int x, int y) { return magnitude(x, y) * 255 / strongest + 0.5; })))
            << size;
    }
}

TEST(Gradient, DoesNotBlowUpTheRoundingNoiseOfAFlatImage)
{
    for (const auto& size : {vigra::Size2D(4, 4), {1601, 193}})
    {
        GreyImage gradient(size);
        for (int level = 0; level<256; level += size.area()> 16 ? 51 : 1)
        {
            CGradientFilter::Apply(gradient, MakeFlatImage(size.x, size.y, level));
            ASSERT_THAT(PixelsOf(gradient), Each(0)) << size << ", " << level;
        }
    }
}

TEST(Filters, RefuseAnImageTooSmallForTheirWindow)
{
    GreyImage result(20, 1);
    // The size is the image's own, and not that of the copy that is widened first.
    EXPECT_ERROR(CImageFilterError, "too small (20, 1) for padding of 1",
                 CGradientFilter::Apply(result, GreyImage(20, 1)));
    EXPECT_ERROR(CImageFilterError, "Image size mismatch", CGradientFilter::Apply(result, GreyImage(20, 2)));
    EXPECT_ERROR(CImageFilterError, "too small (160, 3) for padding of 3",
                 CMedianFilter(7, 7).Apply(result, GreyImage(160, 3)));
    EXPECT_ERROR(CImageFilterError, "too small (2, 120) for padding of 3",
                 CMedianFilter(7, 7).Apply(result, GreyImage(2, 120)));
}

TEST(LocalMax, KeepsTheFirstMaximumAlongRowsOrColumns)
{
    const auto source = ToImage(MakeNoise(19, 11, 3, 1, 9)); // with many equal values
    for (const int length : {1, 4, 30})
    {
        const auto isFirstMaximum = [&](vigra::Diff2D pixel, vigra::Diff2D step) {
            for (int i = -length; i <= length; ++i)
                if (const auto other = pixel + step * i; source.isInside(other))
                    if (source[other] > source[pixel] || (i < 0 && source[other] == source[pixel]))
                        return false;
            return true;
        };
        const auto expected = PaintImage(19, 11, [&](int x, int y) {
            return isFirstMaximum({x, y}, {1, 0}) || isFirstMaximum({x, y}, {0, 1}) ? source(x, y) : 0;
        });
        CLocalMaxFilter filter;
        filter.SetLength(length);
        GreyImage ridges;
        filter.Apply(ridges, source);
        EXPECT_EQ(PixelsOf(ridges), PixelsOf(expected)) << length;
    }
    EXPECT_ERROR(CImageFilterError, "Invalid length", CLocalMaxFilter().SetLength(0));
}

TEST(Morphology, FollowsTheMaskAndCountsTheOutsideAsUnset)
{
    const auto row = MakeImage(7, 1, {1, 0, 0, 7, 7, 7, 0});
    const auto holed = MakeImage(7, 1, {1, 1, 1, 0, 1, 1, 1});
    const Bytes ones{1, 1, 1};
    EXPECT_EQ(Morph(kDilation, row, {1, 0, 255}, 3), (Bytes{0, 255, 0, 0, 255, 255, 255}));
    EXPECT_EQ(Morph(kErosion, row, ones, 3), (Bytes{0, 0, 0, 0, 255, 0, 0}));
    EXPECT_EQ(Morph(kOpening, row, ones, 3), (Bytes{0, 0, 0, 255, 255, 255, 0}));
    EXPECT_EQ(Morph(kClosing, holed, ones, 3), (Bytes{0, 255, 255, 255, 255, 255, 0}));
    EXPECT_THAT(Morph(4, row, ones, 3), Each(9));

    GreyImage image(3, 3);
    EXPECT_ERROR(CImageFilterError, "must not be the same", CBinMorphFilter().Apply(image, image));
    EXPECT_ERROR(CImageFilterError, "Mask is not set", CBinMorphFilter().Apply(image, row));
    EXPECT_ERROR(CImageFilterError, "must not be even", Morph(kNoMorphOperation, row, {1, 1}, 2));
    EXPECT_ERROR(CImageFilterError, "No morphing operation", Morph(kNoMorphOperation, row, ones, 3));
}

TEST(Morphology, DiscDilationEqualsThatOfVigra)
{
    const auto noise = ToImage(MakeNoise(50, 40, 4));
    const auto source = ToBinary(PaintImage(50, 40, [&](int x, int y) { return noise(x, y) < 2; }));
    for (const int radius : {1, 2, 6})
    {
        BinaryImage expected(source.size());
        vigra::discDilation(vigra::srcImageRange(source), vigra::destImage(expected), radius);
        BinaryImage dilated;
        DilateWithDisc(dilated, source, radius);
        EXPECT_EQ(PixelsOf(dilated), PixelsOf(expected)) << radius;
    }
}

TEST(RegionSize, JoinsDiagonalsAndExcludesBothLimits)
{
    const auto source = ToBinary(MakeImage(8, 2, {1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
    BinaryImage kept(source.size());
    CRegionSizeFilter(1, 3).Apply(kept, source);
    EXPECT_EQ(PixelsOf(kept), (Bytes{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(RegionSize, KeepsTheRegionsThatVigrasLabellingFinds)
{
    // From scattered pixels to one region that fills the image, whose rows are more than two words of 64 pixels.
    for (const int level : {16, 80, 128, 176, 240})
    {
        const auto noise = ToImage(MakeNoise(150, 47, 5));
        const auto source = ToBinary(PaintImage(150, 47, [&](int x, int y) { return noise(x, y) < level; }));
        vigra::BasicImage<int> labels(source.size());
        const unsigned numRegions =
            vigra::labelImageWithBackground(vigra::srcImageRange(source), vigra::destImage(labels), true, false);
        std::vector<int> sizes(numRegions + 1);
        for (const int label : labels)
            ++sizes[label];
        BinaryImage expected;
        Image::TransformPixels(expected, labels,
                               [&](int label) { return label != 0 && sizes[label] > 2 && sizes[label] < 40; });

        BinaryImage kept(source.size());
        CRegionSizeFilter(2, 40).Apply(kept, source);
        EXPECT_EQ(PixelsOf(kept), PixelsOf(expected)) << level;
        auto inPlace = source;
        CRegionSizeFilter(2, 40).Apply(inPlace, inPlace);
        EXPECT_EQ(PixelsOf(inPlace), PixelsOf(expected)) << level << " in place";
    }
}

TEST(SpecularRegions, AreTheSmallBrightOnesDilated)
{
    auto image = PaintImage(30, 10, [](int x, int) { return x >= 20 ? 251 : 175; });
    image(5, 5) = 176;
    const CSpecRegionDilationFilter filter(0.7, 50, 1);
    EXPECT_EQ(filter.GetThreshold(image), 176);

    BinaryImage mask(image.size());
    filter.Apply(mask, image);
    EXPECT_EQ(PixelsOf(mask),
              PixelsOf(PaintImage(30, 10, [](int x, int y) { return std::abs(x - 5) < 2 && std::abs(y - 5) < 2; })));
}

TEST(Clahe, EqualisesButSparesMaskedLevelsAndAnOddLastRow)
{
    // Each region of 4 or 5 by 3 holds these levels alike, and nothing is clipped, so all share one plain
    // equalisation. Regions 5 wide leave the last column as it is too, and each row of theirs ends in a rest of pixels.
    const struct
    {
        int regionWidth;
        Bytes levels;
        Bytes equalised;
    } cases[] = {
        {4,
         {0, 255, 100, 100, 100, 100, 100, 100, 110, 120, 120, 200},
         {0, 255, 160, 160, 160, 160, 160, 160, 170, 190, 190, 200}},
        {5,
         {0, 255, 100, 100, 100, 100, 100, 100, 110, 100, 120, 120, 200, 100, 100},
         {0, 255, 169, 169, 169, 169, 169, 169, 176, 169, 192, 192, 200, 169, 169}},
    };
    for (const auto& test : cases)
    {
        const int width = 2 * test.regionWidth;
        const auto levelAt = [&](const Bytes& inRegion, int x, int y) {
            return inRegion[y % 3 * test.regionWidth + x % test.regionWidth];
        };
        auto image = PaintImage(width, 6, [&](int x, int y) { return levelAt(test.levels, x, y); });
        CClaheFilter(2, 2, 200.0).Apply(image);
        const auto isKept = [&](int x, int y) { return y == 5 || (test.regionWidth % 2 == 1 && x == width - 1); };
        EXPECT_EQ(
            PixelsOf(image),
            PixelsOf(PaintImage(
                width, 6, [&](int x, int y) { return levelAt(isKept(x, y) ? test.levels : test.equalised, x, y); })))
            << test.regionWidth;
    }
}

// The maps are those of all regions, and pixels that are not selected keep their levels.
TEST(Clahe, EnhancesTheSelectedPixelsAsInTheWholeImage)
{
    const auto source = ToImage(MakeNoise(64, 48, 3));
    GreyImage whole;
    CClaheFilter(4, 4, 2.0).Apply(whole, source);
    const SPixelSelection selection{7, 30, {{0, 9}, {14, 40}, {60, 64}}};
    GreyImage selected;
    CClaheFilter(4, 4, 2.0).Apply(selected, source, selection);
    EXPECT_EQ(PixelsOf(selected), PixelsOf(Combine(whole, selection, source)));
}

// With a clip factor of 256, no bin exceeds its limit. The sub-blocks between the regions' middles are wide and narrow,
// odd and even, and of up to 32767 pixels and one more.
TEST(Clahe, InterpolatesAsAPlainEqualisationWhereNothingIsClipped)
{
    const struct
    {
        int width;
        int height;
        int across;
        int down;
    } cases[] = {
        {64, 48, 4, 4}, {39, 18, 3, 2}, {70, 33, 2, 3}, {302, 434, 2, 2}, {512, 256, 2, 2},
    };
    for (const auto& test : cases)
    {
        const auto source = ToImage(MakeNoise(test.width, test.height, 7));
        auto image = source;
        CClaheFilter(test.across, test.down, 256.0).Apply(image);
        EXPECT_EQ(PixelsOf(image), PixelsOf(EqualiseUnclipped(source, test.across, test.down)))
            << test.width << " by " << test.height << " in " << test.across << " by " << test.down;
    }
}

TEST(Clahe, RefusesWhatItCannotDivideOrStretch)
{
    const struct
    {
        int across;
        int down;
        const char* error;
    } cases[] = {
        {17, 2, "exeeding maximum supported size"},
        {2, 1, "minimum size is 2x2"},
        {6, 2, "multiple of the block size"},
        {2, 2, "something really wrong with the pixel values"},
    };
    auto image = MakeFlatImage(68, 4, 90);
    for (const auto& test : cases)
        EXPECT_ERROR(CImageFilterError, test.error, CClaheFilter(test.across, test.down, 2.0).Apply(image));
    // The masked levels do not widen a single one into a range.
    auto masked = PaintImage(68, 4, [](int x, int) { return Bytes{0, 90, 255}[x % 3]; });
    EXPECT_ERROR(CImageFilterError, "something really wrong", CClaheFilter(2, 2, 2.0).Apply(masked));
    EXPECT_NO_THROW(CClaheFilter(2, 2, 1.0).Apply(image));
}
