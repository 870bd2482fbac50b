/*
 * Checks how the iris ring between the pupil and iris boundaries is unwrapped into a grey image of
 * 72 rows, in which a pixel covered by an eyelid or a highlight is 0. A segmentation record
 * supplies the boundaries and takes back an eyelid that the unwrapping finds, while filters built
 * from two sampled circles test the masking alone. The other tests cover work around that image:
 * smoothing, bright spots, eyelids read from painted areas and the count of iris pixels.
 */
#include "Segmentation/Normalisation/BrightSpots.h"
#include "Segmentation/Normalisation/IrisAreaFilter.h"
#include "Segmentation/Normalisation/MaskedImageEyelidFinder.h"
#include "Segmentation/Normalisation/NormImageFilter.h"
#include "Segmentation/Normalisation/NormalisedEyelidFinder.h"
#include "Segmentation/SegmentationError.h"
#include "Support/TestImages.h"

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;

namespace
{

SSegmentationInfo MakeInfo(double pupilRadius, double irisRadius)
{
    SSegmentationInfo info;
    info.pupilFound = info.irisFound = true;
    info.pupilCentre = info.irisCentre = {320, 240};
    info.pupilBoundary = MakeRoundBoundary(pupilRadius);
    info.irisBoundary = MakeRoundBoundary(irisRadius);
    return info;
}

CNormImageFilter MakeFilter()
{
    return {SampleCircle(320, 240, 40), SampleCircle(320, 240, 112), false};
}

// Counts from row 0, next to the pupil, to the first zero. Without a zero std::find gives the
// column's end, so the result is the full height.
int CountUsableRows(const GreyImage& normalised, int column)
{
    return static_cast<int>(std::find(normalised.columnBegin(column), normalised.columnEnd(column), 0) -
                            normalised.columnBegin(column));
}

bool IsInBox(int x, int y, const vigra::Rect2D& box)
{
    return box.contains(vigra::Point2D(x, y));
}

} // namespace

TEST(Normalisation, FindsMasksAndRecordsAnEyelid)
{
    Synthetic::SCapture capture;
    capture.upperLid = 80;
    const auto eye = ToImage(Synthetic::Render(capture));
    auto info = MakeInfo(40, 105);
    GreyImage normalised;
    NormaliseFromSegmentation(normalised, info, MakeView(eye));

    ASSERT_TRUE(info.upperEyelidFound);
    EXPECT_NEAR(info.upperEyelid(320), 160, 4);
    EXPECT_FALSE(info.lowerEyelidFound);
    // Column 384 points straight up and 128 straight down. The lid is 80 above the centre, so (80
    // - 40) / (105 - 40) * 72 gives about 44 rows.
    EXPECT_NEAR(CountUsableRows(normalised, 384), 44, 4);
    EXPECT_EQ(CountUsableRows(normalised, 128), 72);

    info.upperEyelid = {0, 0, 5};
    NormaliseFromSegmentation(normalised, info, MakeView(eye));
    EXPECT_EQ(info.upperEyelid(320), 5) << "an eyelid that the record holds stays";
}

TEST(Normalisation, MasksBeyondAGivenEyelidAlsoAStraightOne)
{
    const auto eye = ToImage(Synthetic::MakeNoise(640, 480, 1, 50, 200));
    for (const double a : {0.0, 1e-18})
    {
        auto filter = MakeFilter();
        filter.SetUpperEyelid({a, 0, 163.5});
        filter.SetLowerEyelid({a, 0, 330.5});
        GreyImage normalised;
        filter.Apply(normalised, MakeView(eye));
        // Upwards the pupil's edge is at y = 200 and the lid at 163.5, which leaves 36 rows;
        // downwards 330.5 - 280 leaves 50. Column 0 runs level and meets neither lid.
        EXPECT_EQ(CountUsableRows(normalised, 384), 36);
        EXPECT_EQ(CountUsableRows(normalised, 128), 50);
        EXPECT_EQ(CountUsableRows(normalised, 0), 72);
    }
}

TEST(Normalisation, MasksHighlightsAbove240)
{
    // Column 64 runs down to the right over 241 and is masked from its first row; column 192 runs
    // down to the left over 240, which still counts as iris.
    const auto eye = PaintImage(640, 480, [](int x, int y) { return y < 230 ? 100 : 240 + x / 320; });
    GreyImage normalised;
    MakeFilter().Apply(normalised, MakeView(eye));
    EXPECT_EQ(CountUsableRows(normalised, 64), 0);
    EXPECT_EQ(CountUsableRows(normalised, 192), 72);
}

TEST(Normalisation, AnEyelidNeedsThreePoints)
{
    // Both circles are centred below the 72 rows. The first rises above row 72 at columns 100 and
    // 101 only (80 - 8.03 = 71.97), the second at 99, 100 and 101.
    EXPECT_TRUE(MakeFilter().GetEyelidParabola({100.5, 80, 8.05}).IsZero());
    EXPECT_FALSE(MakeFilter().GetEyelidParabola({100, 80, 8.1}).IsZero());
}

TEST(Normalisation, RefusesWhatItCannotUnwrapOrSearch)
{
    EXPECT_ERROR(CSegmentationError, "Got invalid segmentation", CNormImageFilter({}, SampleCircle(0, 0, 9), true));
    EXPECT_ERROR(CSegmentationError, "do no correspond",
                 CNormImageFilter(SampleCircle(0, 0, 5, 511), SampleCircle(0, 0, 9), true));
    CCircle<double> eyelid;
    EXPECT_ERROR(CSegmentationError, "512x72", CNormalisedEyelidFinder::Find(eyelid, eyelid, GreyImage(512, 70)));
}

TEST(MaskedSmoothing, KeepsZerosButLetsThemBleed)
{
    auto column = MakeImage(1, 5, {100, 0, 100, 100, 50});
    SmoothMaskedImage(column, 0, 1);
    // These are the values of weights 1, 2, 1 over 4: (0 + 200 + 100) / 4 = 75. At its ends the
    // column is mirrored, so its top is (0 + 200 + 0) / 4 = 50. The row wraps round to its last
    // pixel instead, (50 + 200 + 0) / 4 = 62.5, since its columns are angles.
    EXPECT_EQ(PixelsOf(column), (Bytes{50, 0, 75, 88, 75}));
    auto row = MakeImage(5, 1, {100, 0, 100, 100, 50});
    SmoothMaskedImage(row, 1, 0);
    EXPECT_EQ(PixelsOf(row), (Bytes{63, 0, 75, 88, 75}));
}

TEST(BrightSpots, AreRemovedWithALopsidedBox)
{
    const auto level = [](int x, int y) { return IsInBox(x, y, {10, 10, 16, 16}) ? 230 : 50; };
    auto image = PaintImage(512, 36, level);
    RemoveBrightSpots(image);
    // The spot covers 10 to 15 both ways but the cleared box 9 to 14, so the spot's last row and
    // column keep 230.
    EXPECT_EQ(PixelsOf(image), PixelsOf(PaintImage(512, 36, [&](int x, int y) {
                  return IsInBox(x, y, {9, 9, 15, 15}) ? 0 : level(x, y);
              })));
}

TEST(BrightSpots, TheFiveLargestComeInOrder)
{
    const int sides[] = {5, 7, 4, 6, 7, 5, 8}; // one of 4 encloses only 9
    const auto mask = PaintImage(140, 20, [&](int x, int y) {
        return x % 20 > 1 && x % 20 <= sides[x / 20] + 1 && y > 1 && y <= sides[x / 20] + 1;
    });
    std::vector<int> order;
    for (const auto& spot : FindLargestBlobs(mask))
        order.push_back(spot.centre.x / 20);
    // Equal squares come in image order, so of the two with side 5 the one in cell 0 takes the
    // fifth place and the one in cell 5 drops out.
    EXPECT_THAT(order, testing::ElementsAre(6, 1, 4, 3, 0));
}

TEST(BrightSpots, TheScanOfASingleRowStaysInsideTheImage)
{
    for (const int row : {1, 4})
        EXPECT_THAT(FindLargestBlobs(PaintImage(30, 6, [=](int, int y) { return y == row; })), testing::IsEmpty());
}

TEST(MaskedEyelids, AreReadFromLargePaintedAreas)
{
    const auto image = PaintImage(320, 240, [](int x, int y) {
        if (y < 30)
            return 127 + x % 3;
        return IsInBox(x, y, {100, 232, 110, 240}) ? 128 : 126;
    });
    CMaskedImageEyelidFinder finder(MakeView(image));
    EXPECT_FALSE(finder.IsLowerEyelidFound());
    ASSERT_TRUE(finder.IsUpperEyelidFound());
    // The paint ends at row 29 and the eyelid is put 4 rows further into the eye; for the lower
    // lid 200 - 4 gives 196.
    EXPECT_NEAR(finder.GetUpperEyelid()(77), 33, 1e-6);

    const auto lower = PaintImage(320, 240, [](int, int y) { return y >= 200 ? 128 : 130; });
    EXPECT_NEAR(CMaskedImageEyelidFinder(MakeView(lower)).GetLowerEyelid()(77), 196, 1e-6);
}

TEST(IrisArea, CountsTheRingBetweenTheEyelidsWithinTheGreyRange)
{
    // The ring of these discs has 16 pixels in five rows: 3, 4, 2, 4 and 3.
    auto eye = MakeFlatImage(640, 480, 240);
    auto info = MakeInfo(1, 2);
    CIrisAreaFilter filter(1, 240);
    EXPECT_EQ(filter.Apply(MakeView(eye), info), 16);

    info.upperEyelidFound = info.lowerEyelidFound = true;
    info.upperEyelid = {0, 0, 239};
    info.lowerEyelid = {0, 0, 241};
    // One lid's own row counts and the other's does not, which leaves 4 + 2 pixels.
    EXPECT_EQ(filter.Apply(MakeView(eye), info), 6);

    eye(318, 240) = 0;
    eye(322, 240) = 241;
    // Both pixels of row 240 are now outside 1 to 240. The annulus count below ignores lids and
    // grey levels, so it stays at 16.
    EXPECT_EQ(filter.Apply(MakeView(eye), info), 4);
    EXPECT_EQ(filter.GetAnnulusPixelCount(), 16);
    EXPECT_ERROR(CSegmentationError, "without pupil information", filter.Apply(MakeView(eye), {}));
}
