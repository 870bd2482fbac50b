/*
 * Tests the search for the outer iris boundary, from its single steps up to the whole finder.
 * Window, histogram and profile functions get inputs with known answers, kFinder turns candidates
 * and painted polar images into a radius for each side, and CEdgeIrisFinder runs on a rendered
 * eye. In a polar image a row is a distance from the pupil's centre and a column an angle, 512 to
 * the full turn.
 */
#include "Segmentation/Iris/EdgeIrisFinder.h"
#include "Segmentation/Iris/RadialEdgeCandidates.h"
#include "Segmentation/Iris/UnwrapIrisBoundaryFinder.h"
#include "Segmentation/Iris/WindowEdgeLocator.h"
#include "Segmentation/SegmentationError.h"
#include "Support/TestImages.h"

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;
using ::testing::ElementsAre;

namespace
{

const CUnwrapIrisBoundaryFinder kFinder(13, 200, 60);

/// A polar image that turns bright, over a few rows, at one distance on the right and at another on the left.
GreyImage MakePolar(int right, int left)
{
    // The level passes from 90 through 140 at the edge to 190. Column 0 points right and column
    // 256 left, so the middle half of the columns takes the left edge. An edge at row 300 lies
    // beyond the 256 rows and leaves the image almost flat.
    return PaintImage(512, 256, [=](int column, int row) {
        const int edge = column > 128 && column < 384 ? left : right;
        return 140 + 50 * std::tanh((row - edge) / 4.0);
    });
}

} // namespace

TEST(WindowEdge, IsTheRowWhereMostColumnsRise)
{
    const auto noise = ToImage(Synthetic::MakeNoise(60, 30, 1, 0, 20));
    const auto window =
        PaintImage(60, 30, [&](int x, int y) { return noise(x, y) + (y < (x < 9 ? 20 : 10) ? 40 : 180); });
    EXPECT_EQ(FindEdgeInWindow(window), 10);
    EXPECT_EQ(FindEdgeInWindow(MakeFlatImage(60, 30, 90)), 0);
}

TEST(WindowEdge, CountsOnlyDistinctPeaks)
{
    const auto count = [](std::initializer_list<std::pair<int, double>> spikes) {
        std::vector<double> histogram(256);
        for (const auto& [level, height] : spikes)
            histogram[level] = height;
        int first = 0;
        int second = 0;
        return CountHistogramPeaks(histogram, first, second);
    };
    EXPECT_EQ(count({{50, 100}, {65, 90}}), 2);
    EXPECT_EQ(count({{50, 100}, {57, 90}}), 1) << "too near";
    EXPECT_EQ(count({{50, 100}, {65, 96}}), 1) << "too alike";
    EXPECT_EQ(count({{9, 100}, {65, 90}}), 1) << "too dark";
    EXPECT_EQ(count({{50, 100}, {90, 10}}), 1) << "too low";
    // Level 50 has just a hundredth of the height at 252 and would count as too low if the
    // saturated level set the scale.
    EXPECT_EQ(count({{50, 10}, {252, 1000}}), 2) << "saturation sets no scale";
}

TEST(WindowEdge, DensestValueIgnoresZeros)
{
    EXPECT_EQ(GetDensestValue({0, 0, 0, 0, 20, 5, 5, 21, 5}, 5), 5);
    EXPECT_EQ(GetDensestValue({7}, 10), 7);
    EXPECT_EQ(GetDensestValue({0, 0}, 10), 0);
}

TEST(EdgeCandidates, AreTheBestShapedTheHighestAndTheCluster)
{
    std::vector<double> profile(120);
    for (int i = -9; i <= 9; ++i)
        profile[80 + i] = 20 - std::abs(i) * (i < 0 ? 1.0 : 1.1); // a broad, clean hill
    profile[20] = profile[21] = profile[22] = 25;                 // and a higher, ragged one
    // This lone spike is the largest value, yet the second candidate is 21, the middle of the
    // plateau of 25s, so a single row does not win by height.
    profile[25] = 40;
    EXPECT_THAT(FindEdgeCandidates(profile, 5, false), ElementsAre(80, 21, 80));
}

TEST(IrisBoundary, SelectsARadiusOnlyIfTheCandidatesAgree)
{
    // The radii come back sorted and without the candidates that were ruled out. A spread of 3 is
    // accepted and gives the median 101, while a spread of 4 gives 0, which means no selection.
    // The last two cases both keep just 100, but only one selects it.
    const struct
    {
        std::array<int, 3> candidates;
        int value;
        std::vector<int> radii;
    } cases[] = {
        {{103, 100, 101}, 101, {100, 101, 103}},
        {{100, 101, 104}, 0, {100, 101, 104}},
        {{100, 0, 201}, 100, {100}},
        {{100, 0, 50}, 0, {100}},
    };
    for (const auto& test : cases)
    {
        const auto selection = kFinder.SelectRadius(test.candidates, 50);
        EXPECT_EQ(selection.value, test.value);
        EXPECT_EQ(selection.radii, test.radii);
    }
    // 150 and 140 are 10 apart, nearer than 150 and 131, and come back raised by one. 70 and 130
    // are too far apart to pair, which gives 0.
    const auto pair = kFinder.PairCandidates({70, 150}, {131, 140});
    EXPECT_EQ(std::pair(pair.right, pair.left), std::pair(151, 141));
    EXPECT_EQ(kFinder.PairCandidates({70}, {130}).right, 0);
}

TEST(IrisBoundary, FindsEachSide)
{
    const struct
    {
        const char* what;
        int right;
        int left;
        int foundRight;
        int foundLeft;
    } cases[] = {
        {"alike", 100, 110, 100, 110},
        {"far apart, so paired", 100, 140, 100, 140},
        {"one side out of range", 100, 230, 100, 100},
        {"no edge", 300, 300, 0, 0},
    };
    for (const auto& test : cases)
    {
        SSideRadii radii;
        kFinder.Find(radii, MakeView(MakePolar(test.right, test.left)), {320, 240, 40});
        EXPECT_NEAR(radii.right, test.foundRight, 2) << test.what;
        EXPECT_NEAR(radii.left, test.foundLeft, 2) << test.what;
    }
}

// The iris search filters those pixels alone: others may be anything.
TEST(IrisBoundary, ReadsOnlyItsPixels)
{
    for (const int pupilRadius : {20, 40})
        for (const auto& [right, left] : {std::pair(100, 110), {100, 140}, {100, 230}})
        {
            const auto polar = MakePolar(right, left);
            const auto read = kFinder.GetPixelsRead(pupilRadius, polar.height());
            // Pixels outside the reported rows and spans are replaced by a pattern. Were one of
            // them read, the two searches could differ, so the results are compared exactly.
            const auto onlyRead = PaintImage(512, 256, [&](int x, int y) {
                const bool isInSpan = std::any_of(read.columns.begin(), read.columns.end(),
                                                  [=](const auto& span) { return x >= span.first && x < span.end; });
                return y >= read.firstRow && y < read.endRow && isInSpan ? polar(x, y) : (x * 7 + y * 13) % 256;
            });
            SSideRadii all;
            SSideRadii fromRead;
            kFinder.Find(all, MakeView(polar), {320, 240, pupilRadius});
            kFinder.Find(fromRead, MakeView(onlyRead), {320, 240, pupilRadius});
            EXPECT_EQ(std::pair(fromRead.right, fromRead.left), std::pair(all.right, all.left)) << pupilRadius << right;
        }
}

TEST(IrisBoundary, IsCentredBetweenItsSides)
{
    CContour<double> contour;
    CFourierRep<double> boundary;
    SPoint2D<double> centre;
    kFinder.Find(contour, boundary, centre, MakePolar(100, 110), {320, 240, 40});
    // The sides lie at 320 + 100 = 420 and 320 - 110 = 210. Their middle is 315 and half their
    // distance 105.
    EXPECT_THAT(CCircle<double>(centre, boundary.GetMeanRadius()), IsCircle(315, 240, 105, 2));
    EXPECT_EQ(contour.GetNumPoints(), 512);
    EXPECT_ERROR(CSegmentationError, "has to be of width 512",
                 kFinder.Find(contour, boundary, centre, GreyImage(511, 256), {320, 240, 40}));
}

TEST(IrisFinder, AcceptsOnlyAPlausibleIris)
{
    // The allowed ratio depends on the size of the pupil: 175 / 35 = 5 passes, but 175 / 36, about
    // 4.86, does not. In the last case the pupil reaches 90 + 20 = 110 from the iris centre and so
    // leaves an iris of radius 100.
    const struct
    {
        const char* what;
        int pupilRadius;
        double offset;
        double radius;
        bool isValid;
    } cases[] = {
        {"typical", 20, 10, 100, true},
        {"too small", 20, 0, 69.9, false},
        {"too large", 60, 0, 210.1, false},
        {"ratio of a small pupil", 35, 0, 175, true},
        {"ratio of a medium pupil", 36, 0, 175, false},
        {"ratio of a large pupil", 65, 0, 95, true},
        {"off centre", 20, 21, 100, false},
        {"not even around the pupil", 20, 90, 100, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(CEdgeIrisFinder().IsValidIris(SampleCircle(test.offset, 0, test.radius), {0, 0, test.pupilRadius}),
                  test.isValid)
            << test.what;
}

TEST(IrisFinder, NeedsAPupilAndAddsItsName)
{
    const auto eye = ToImage(Synthetic::Render({}));
    SSegmentationInfo info;
    EXPECT_ERROR(CSegmentationError, "without pupil information", CEdgeIrisFinder().Run(info, MakeView(eye)));

    info.pupilFound = true;
    info.pupilCentre = {320, 240};
    info.pupilBoundary = MakeRoundBoundary(40);
    EXPECT_ERROR(CSegmentationError, "of the given size", CEdgeIrisFinder().Run(info, MakeView(GreyImage(641, 480))));
    CEdgeIrisFinder().Run(info, MakeView(eye));
    EXPECT_THAT(CCircle<double>(info.GetIrisContour()), IsCircle(320, 240, 105, 3));
    // Three runs took place but two names are left, so one of the failed runs added its name
    // before it raised.
    EXPECT_EQ(info.method, "EdgeIrisFinder+EdgeIrisFinder");
}
