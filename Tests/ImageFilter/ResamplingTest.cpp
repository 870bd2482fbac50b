/*
 * Checks unwrapping around circles and between contours, border extension and downsampling, on
 * sources whose expected pixels follow by hand or from a plain loop. Circle unwrapping is held
 * first against literal values, then against a slow walk that repeats its additions one by one,
 * since a different rounding could pick a neighbouring pixel. The error cases also fix which check
 * answers first when several arguments are wrong.
 */
#include "ImageFilter/AnnulusUnwrapFilter.h"
#include "ImageFilter/CircleUnwrapFilter.h"
#include "ImageFilter/FixedAspectRatioDownsampleFilter.h"
#include "ImageFilter/ImageExtensionFilter.h"
#include "ImageFilter/ImageFilterError.h"
#include "Support/TestImages.h"
#include "Utils/DirectionSweep.h"

using namespace Velnor;
using namespace Velnor::ImageFilter;
using Utils::CContour;

namespace
{

/// The plain walk: one direction after the other, by repeated addition, each position clamped into the source.
Bytes UnwrapOneByOne(const GreyImage& source, const Utils::SPoint2D<double>& centre, int directions, int distances)
{
    // At a right angle a computed cosine can be about -1.8e-16 instead of 0. Added to an x of 1.0,
    // that gives a value just below 1, which truncates to column 0 instead of 1.
    const auto alongAxis = [](double step) { return std::abs(step) < 1e-15 ? 0.0 : step; };
    Bytes polar(directions * distances);
    Utils::CDirectionSweep direction(directions);
    for (int column = 0; column < directions; ++column, direction.Advance())
    {
        double x = centre.x;
        double y = centre.y;
        for (int row = 0; row < distances; ++row)
        {
            // Adding before reading puts row 0 at distance one, not on the centre. Multiplying the
            // step by the distance would round differently from this running sum.
            x += alongAxis(direction.GetCos());
            y += alongAxis(direction.GetSin());
            polar[row * directions + column] =
                source(Utils::ClampToIndex(x, source.width()), Utils::ClampToIndex(y, source.height()));
        }
    }
    return polar;
}

} // namespace

TEST(CircleUnwrap, GoesRightDownLeftUpFromDistanceOneAndClamps)
{
    // The tens of a level are its row and the units its column. From column 2, row 1, the ray to
    // the right reads 13, 14 and then 14 again, clamped at column 4.
    auto source = PaintImage(5, 5, [](int x, int y) { return 10 * y + x; });
    GreyImage polar(4, 3);
    CCircleUnwrapFilter filter({2U, 1U});
    // This image borrows the pixels of polar, so the filter's output is read from there.
    VelnorImage destination{4, 3, polar.begin()};
    filter.Apply(destination, {5, 5, source.begin()});
    EXPECT_EQ(PixelsOf(polar), (Bytes{13, 22, 11, 2, 14, 32, 10, 2, 14, 42, 10, 2}));

    // A centre far beyond the image is valid, and every ray then clamps to the last pixel, 44.
    // Negative and NaN coordinates are refused.
    filter.SetCentre({1e30, 4e9});
    filter.Apply(polar, MakeView(source));
    EXPECT_THAT(PixelsOf(polar), testing::Each(44));
    EXPECT_ERROR(CImageFilterError, "Got invalid centre", filter.SetCentre({-0.5, 3}));
    EXPECT_ERROR(CImageFilterError, "Got invalid centre", filter.SetCentre({3, std::nan("")}));
}

TEST(CircleUnwrap, ReadsWhatAPlainWalkAlongEachDirectionReads)
{
    // Every pixel has a level of its own, and 30 steps leave the source on every side.
    const auto source = PaintImage(16, 13, [](int x, int y) { return 16 * y + x; });
    constexpr int kDistances = 30;
    const struct
    {
        Utils::SPoint2D<double> centre;
        int directions;
    } cases[] = {
        {{7.5, 6.25}, 512},           // the rays along the axes, and many through the corners of pixels
        {{0.0, 0.0}, 7},              // the last of an odd number of directions goes alone
        {{15.999999, 12.0}, 1},       // on the last pixels
        {{15.0, 3.3}, 2},             // on the right border, and a pair alone
        {{1e-300, 12.999999999}, 33}, // on the left border, just above the last line
        {{40.0, 30.0}, 64},           // outside the source
    };
    for (const auto& test : cases)
    {
        GreyImage polar(test.directions, kDistances);
        CCircleUnwrapFilter filter;
        filter.SetCentre(test.centre);
        filter.Apply(polar, MakeView(source));
        EXPECT_EQ(PixelsOf(polar), UnwrapOneByOne(source, test.centre, test.directions, kDistances))
            << test.centre.x << ", " << test.centre.y << ", " << test.directions;
    }
}

TEST(CircleUnwrap, ReadsWhatAPlainWalkReadsInSourcesAndFromCentresAtTheLimitsOfItsLanes)
{
    // Columns and rows up to 32767 fit 16-bit lanes, and 20 steps leave the source on the long side.
    constexpr int kDistances = 20;
    // In the last two cases one coordinate stays clamped to the last column or row, while the
    // other still moves through the image.
    const struct
    {
        int width;
        int height;
        Utils::SPoint2D<double> centre;
    } cases[] = {
        {32767, 3, {32760.0, 1.0}}, // the widest source in lanes
        {32768, 3, {32760.0, 1.0}}, // one column more
        {2, 32768, {1.0, 32760.0}}, // the highest
        {2, 32769, {1.0, 32760.0}}, // one row more
        {16, 13, {1.07e9, 6.0}},    // positions far off that truncate to ints
        {16, 13, {7.0, 3e9}},       // and beyond the range of ints
    };
    for (const auto& test : cases)
    {
        // Sources this long have more pixels than a byte has levels, so noise takes the place of a
        // level for each pixel.
        const auto source = ToImage(Synthetic::MakeNoise(test.width, test.height, 5));
        GreyImage polar(33, kDistances);
        CCircleUnwrapFilter filter;
        filter.SetCentre(test.centre);
        filter.Apply(polar, MakeView(source));
        EXPECT_EQ(PixelsOf(polar), UnwrapOneByOne(source, test.centre, 33, kDistances))
            << test.width << " by " << test.height << " from " << test.centre.x << ", " << test.centre.y;
    }
}

TEST(AnnulusUnwrap, InterpolatesAndExtrapolatesOnlyBeforeTheImage)
{
    // With the same point as inner and outer contour, every sample lies at x, and the first one
    // tells the result.
    const auto source = MakeImage(2, 1, {100, 200});
    const auto sampleAt = [&](double x) {
        const CContour<double> point({{x, 0.0}});
        GreyImage sample;
        CAnnulusUnwrapFilter(1, 2, 0, 0).Apply(sample, MakeView(source), point, point);
        return sample(0, 0);
    };
    // At 0.125 the blend is 112.5, rounded up to 113. At -0.5 the slope of 100 per pixel is
    // carried on to 50, and at -1.5 it would give -50, which becomes 0. Past the last pixel the
    // level stays 200.
    const std::pair<double, int> cases[] = {{0, 100}, {0.125, 113}, {-0.5, 50}, {-1.5, 0}, {7, 200}, {1e30, 200}};
    for (const auto& [x, level] : cases)
        EXPECT_EQ(sampleAt(x), level) << x;
}

TEST(AnnulusUnwrap, SkipsStepsAtBothEndsAndChecksItsArguments)
{
    const auto ramp = PaintImage(100, 1, [](int x, int) { return x; });
    const CContour<double> inner({{10.0, 0.0}});
    GreyImage rows;
    // Three rows and the 2 + 1 skipped steps make six positions from 10 to 60, so 10 apart.
    // Dropping 10 and 20 at the start and 60 at the end leaves 30, 40 and 50.
    const CAnnulusUnwrapFilter filter(1, 3, 2, 1);
    filter.Apply(rows, MakeView(ramp), inner, CContour<double>({{60.0, 0.0}}));
    EXPECT_EQ(PixelsOf(rows), (Bytes{30, 40, 50}));

    EXPECT_ERROR(CImageFilterError, "Size mismatch", filter.Apply(rows, MakeView(ramp), inner, {}));
    EXPECT_ERROR(CImageFilterError, "Invalid input image size", filter.Apply(rows, {}, inner, inner));
    // The skip of -1 is invalid as well, but the size is checked first.
    EXPECT_ERROR(CImageFilterError, "Invalid unwrapped image size", CAnnulusUnwrapFilter(0, 1, -1, 0));
    EXPECT_ERROR(CImageFilterError, "Invalid skip size", CAnnulusUnwrapFilter(1, 1, -1, 0));
}

TEST(Extension, FillsThePadsInBothDirections)
{
    // The plain mirror does not repeat the border pixel, so 1 is preceded by 3, 2; the repeating
    // one starts with the border itself, giving 2, 1.
    const std::pair<int, Bytes> cases[] = {{kMirrorExtension, {3, 2, 1, 2, 3, 4, 3, 2}},
                                           {kMirrorRepeatExtension, {2, 1, 1, 2, 3, 4, 4, 3}},
                                           {kZeroExtension, {0, 0, 1, 2, 3, 4, 0, 0}},
                                           {kPeriodicExtension, {3, 4, 1, 2, 3, 4, 1, 2}}};
    GreyImage extended;
    for (const auto& [type, expected] : cases)
    {
        CImageExtensionFilter(type).Apply(extended, MakeImage(4, 1, {1, 2, 3, 4}), kExtendHorizontally, 2);
        EXPECT_EQ(PixelsOf(extended), expected) << type;
        // Periodic extension exists only horizontally; the next test expects its vertical form to
        // be refused.
        if (type == kPeriodicExtension)
            continue;
        // A source one pixel wide is extended to one column of eight, whose pixels in row order
        // equal the horizontal result.
        CImageExtensionFilter(type).Apply(extended, MakeImage(1, 4, {1, 2, 3, 4}), kExtendVertically, 2);
        EXPECT_EQ(PixelsOf(extended), expected) << type;
    }
}

TEST(Extension, RefusesWhatItCannotFill)
{
    // A mirror pad of 3 needs four rows, because the border row is not repeated, and the source
    // has three. The vertical periodic case has a pad of 1, which would fit, so it is refused for
    // its direction and not for its size.
    const struct
    {
        int type;
        int direction;
        int pad;
        const char* error;
    } cases[] = {
        {kZeroExtension, kExtendVertically, -1, "Pad size less than zero"},
        {kPeriodicExtension, kExtendHorizontally, 5, "Source image too small (4, 3) for padding of 5"},
        {kMirrorExtension, kExtendVertically, 3, "Source image too small (4, 3) for padding of 3"},
        {kPeriodicExtension, kExtendVertically, 1, "This method is not implemented"},
        {7, kExtendVertically, 1, "Unknown extension type: 7"},
    };
    GreyImage extended;
    for (const auto& test : cases)
        EXPECT_ERROR(CImageFilterError, test.error,
                     CImageExtensionFilter(test.type).Apply(extended, GreyImage(4, 3), test.direction, test.pad));
}

TEST(Downsample, FitsTheTargetAndKeepsTheShape)
{
    // The factor is the larger of the two ratios to 640 by 480, and an image that already fits
    // keeps its size. For 700 by 480 it is 700 / 640 = 1.09375, and 480 / 1.09375 = 438.86 rounds
    // to 439. The factors are exact in binary, so they can be compared for equality.
    const struct
    {
        vigra::Size2D from;
        vigra::Size2D to;
        double factor;
    } cases[] = {{{640, 100}, {640, 100}, 1.0}, {{700, 480}, {640, 439}, 1.09375}, {{500, 960}, {250, 480}, 2.0}};
    const CFixedAspectRatioDownsampleFilter filter(640, 480);
    GreyImage shrunken;
    double factor = 0;
    for (const auto& test : cases)
    {
        // The temporary image lives until the end of the whole call, so the view of it stays valid
        // while the filter runs.
        filter.Apply(shrunken, factor, MakeView(GreyImage(test.from)));
        EXPECT_EQ(shrunken.size(), test.to);
        EXPECT_EQ(factor, test.factor);
    }
    // The width asks for a factor of 3.125, which would leave a height of 0.32, rounded to 0.
    EXPECT_ERROR(CImageFilterError, "to zero size", filter.Apply(shrunken, factor, MakeView(GreyImage(2000, 1))));
    EXPECT_ERROR(CImageFilterError, "has zero size", filter.Apply(shrunken, factor, {}));
}
