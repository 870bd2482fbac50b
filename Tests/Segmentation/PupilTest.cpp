/*
 * Follows the search for a pupil on painted images, from edge finders and their thresholds through
 * the judging, merging and ranking of circle candidates to the refinement of one candidate in a
 * polar image. Finders get their stage parameters and largest radius before they are used. Three
 * limits on work carry state from call to call: the pixels measured by a disc statistics object,
 * the points left for merging, and the circles that a refinement store has looked at. The tests of
 * these limits therefore depend on the order of their calls.
 */
#include "Segmentation/PolarImage.h"
#include "Segmentation/Pupil/RegionEdgePupilFinders.h"
#include "Segmentation/Pupil/UnwrapPupilBoundaryRefine.h"
#include "Segmentation/SegmentationError.h"
#include "Support/TestImages.h"
#include "Utils/Rasterise.h"

#include <vigra/inspectimage.hxx>

#include <array>
#include <cmath>
#include <random>

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{

// The finder is taken by value, so the caller's object stays as it was and a temporary can be
// passed as well. Both settings are made here because the tests call single steps of the search as
// well as Find.
template <typename Finder>
Finder AtStage1(Finder finder)
{
    finder.SetParameters(GetStage1Parameters());
    finder.SetMaxPupilRadius(102);
    return finder;
}

// Relies on Find putting the best contour first. A default circle, with radius 0, stands for no
// result, so a test can compare radii without a special case.
template <typename Finder>
CCircle<double> FindBest(const Finder& finder, const GreyImage& image)
{
    CEdgePupilFinder::Contours contours;
    AtStage1(finder).Find(contours, MakeView(image));
    return contours.empty() ? CCircle<double>() : CCircle<double>(contours[0]);
}

/// A quarter of a circle about (50, 50).
SCircleCandidate MakeArc(int radius, int quarter)
{
    // The 64 points are cut into four runs of 16, so the quarter has to be 0 to 3; quarter 0
    // covers points 0 to 15 and starts at x = 50 + radius. The circle handed over with the arc is
    // the exact one, not one fitted to its points.
    const auto whole = CCircle<int>(50, 50, radius).GetContour(64);
    return {{50, 50, 1.0 * radius}, CContour<int>({whole.begin() + 16 * quarter, whole.begin() + 16 * (quarter + 1)})};
}

// A radius of 0 paints no disc at all, since no distance is below 0. That gives the flat image for
// the case without an edge.
GreyImage MakeDarkDisc(double radius)
{
    return PaintImage(640, 480, [=](int x, int y) { return std::hypot(x - 300, y - 200) < radius ? 20 : 120; });
}

} // namespace

TEST(PupilFinders, SearchTheirRegionAndAnswerInImageCoordinates)
{
    const auto eye = ToImage(Synthetic::Render({}));
    const auto isPupil = IsCircle(320, 240, 40, 4);
    EXPECT_THAT(FindBest(CEdgePupilFinder(), eye), isPupil);
    EXPECT_THAT(FindBest(CCentredSubImageEdgePupilFinder(), eye), isPupil);
    // In the box's own coordinates the pupil would be at (120, 90); the finder has to add the
    // corner (200, 150) back.
    EXPECT_THAT(FindBest(CROIEdgePupilFinder({200, 150, 440, 350}), eye), isPupil);
    // The pupil spans columns 280 to 360, so none of it lies in this box.
    EXPECT_EQ(FindBest(CROIEdgePupilFinder({0, 0, 240, 200}), eye).GetRadius(), 0);

    // The crop is an image of its own: 320 - 170 = 150 and 240 - 150 = 90. The answer refers to
    // the view passed in, not to the picture it was cut from.
    const auto lowCrop = Image::CopyRegion(MakeView(eye), {170, 150, 470, 330});
    EXPECT_THAT(FindBest(CCentredSubImageEdgePupilFinder(), lowCrop), IsCircle(150, 90, 40, 4));
}

TEST(PupilFinders, RefuseBadBoxesAndThinImages)
{
    EXPECT_ERROR(CSegmentationError, "Illegal ROI", CROIEdgePupilFinder({0, 0, 641, 100}));
    EXPECT_ERROR(CSegmentationError, "Illegal ROI", CROIEdgePupilFinder({5, 0, 5, 100}));
    // This box is fine by itself and is refused only once an image of 50 by 50 is searched with
    // it, whereas the two boxes above already fail in the constructor.
    EXPECT_ERROR(CSegmentationError, "Illegal ROI", FindBest(CROIEdgePupilFinder({0, 0, 99, 99}), GreyImage(50, 50)));
    EXPECT_ERROR(CSegmentationError, "too thin", FindBest(CEdgePupilFinder(), GreyImage(2, 479)));
    EXPECT_ERROR(CSegmentationError, "too small", FindBest(CCentredSubImageEdgePupilFinder(), GreyImage(3, 3)));
}

TEST(PupilFinder, StretchesAThinImageToThreeFramesAtMost)
{
    // The last stage matches the height of 640 by 480: 624 by 156 becomes 1,920 by 480, and 624 by 117 2,560 by 480.
    CEdgePupilFinder finder;
    finder.SetParameters(GetStage3Parameters());
    finder.SetMaxPupilRadius(102);
    CEdgePupilFinder::Contours contours;
    // A width of 1,920 is exactly three frames of 640 and still allowed; 2,560 would be four.
    EXPECT_NO_THROW(finder.Find(contours, MakeView(GreyImage(624, 156))));
    EXPECT_ERROR(CSegmentationError, "too thin", finder.Find(contours, MakeView(GreyImage(624, 117))));
}

TEST(PupilFinder, GreyThresholdStaysBetweenItsLimits)
{
    const struct
    {
        unsigned char darkest;
        unsigned char brightest;
        double threshold;
    } cases[] = {{0, 100, 35}, {20, 250, 51}, {60, 250, 84}};
    for (const auto& test : cases)
    {
        const auto range = Image::GetGreyRange(MakeView(MakeImage(2, 1, {test.brightest, test.darkest})));
        EXPECT_EQ(AtStage1(CEdgePupilFinder()).CalculateThreshold(range), test.threshold);
    }
}

TEST(PupilFinder, EdgeThresholdsFollowTheMeanUpTo255)
{
    Bytes thresholds;
    AtStage1(CEdgePupilFinder()).CalculateAdaptiveThresholds(thresholds, MakeImage(4, 1, {4, 30, 50, 246}));
    // The mean of the four pixels is 82.5, although no pixel has that level.
    EXPECT_THAT(thresholds, ElementsAre(154, 105, 100, 90, 86, 80, 70, 60, 51, 47, 40, 39, 37, 27, 20, 17, 15, 10));

    thresholds.clear();
    AtStage1(CEdgePupilFinder()).CalculateAdaptiveThresholds(thresholds, MakeImage(1, 1, {100}));
    // The limit of 255 can make thresholds equal, and such duplicates stay in the list.
    EXPECT_THAT(Cut(thresholds, 3), ElementsAre(255, 255, 250));
}

// The coverage a disc needs depends on its radius: 210 is enough at radius 6 but not at 5. The
// mean of the dark pixels may equal the grey threshold, as 30 does, but not exceed it, as it does
// against 29. Levels from 100 up count as reflection, which may fill part of the disc (centre at
// 45, edge of the bright half at 50) but not most of it (centre at 52). A disc without any pixel
// in the image fails.
TEST(PupilFinder, JudgesADiscByCoverageAndGrey)
{
    const auto working = PaintImage(100, 40, [](int x, int) { return x < 50 ? 30 : 200; });
    const struct
    {
        const char* what;
        CCircle<int> disc;
        int coverage;
        double threshold;
        bool passes;
    } cases[] = {
        {"class 1", {20, 20, 6}, 210, 30, true},
        {"class 0 needs more", {20, 20, 5}, 210, 30, false},
        {"class 2 includes its limit", {20, 20, 11}, 180, 30, true},
        {"class 4 does not", {20, 20, 15}, 140, 30, false},
        {"too bright", {20, 20, 15}, 360, 29, false},
        {"some reflection", {45, 20, 15}, 360, 30, true},
        {"mostly reflection", {52, 20, 15}, 360, 30, false},
        {"outside the image", {-50, 20, 15}, 360, 30, false},
    };
    CDiscStatistics discs(working, 100);
    for (const auto& test : cases)
    {
        SCandidateStatistics statistics;
        statistics.angularCoverage = test.coverage;
        EXPECT_EQ(AtStage1(CEdgePupilFinder()).CheckCandidateRegion(statistics, discs, test.disc, test.threshold),
                  test.passes)
            << test.what;
    }
}

// 3 working images and 140,000 pixels: 141,200 pixels in a working image of 20 by 20, 170,000 in one of 100 by 100.
TEST(PupilFinder, MeasuresDiscsOfThreeWorkingImagesAndAnAllowanceAtMost)
{
    const struct
    {
        int side;
        int numDiscs;
    } cases[] = {{20, 353}, {100, 17}};
    for (const auto& test : cases)
    {
        // Each of these discs holds the whole working image.
        const auto working = MakeFlatImage(test.side, test.side, 30);
        CDiscStatistics discs(working, 100);
        SCandidateStatistics statistics;
        const auto measure = [&](int disc) {
            discs.CalculateRegionStatistics(statistics, {test.side / 2, test.side / 2, test.side + disc});
        };
        // One disc short of the limit: 352 discs of 400 pixels make 140,800 of the 141,200. The
        // radii differ, so each one is a new disc, and the second call must cost nothing.
        for (int disc = 1; disc < test.numDiscs; ++disc)
        {
            measure(disc);
            measure(disc);
        }
        EXPECT_FALSE(discs.IsSpent()) << test.side << ": a disc met again is not measured again";
        discs.Expect({test.side / 2, test.side / 2, test.side + 1});
        EXPECT_FALSE(discs.IsSpentWhenExpected()) << test.side << ": a disc measured is not expected again";
        // The last disc is only announced here. It counts towards the expected total, 353 * 400 =
        // 141,200, which reaches the limit, but not yet towards the pixels really measured.
        discs.Expect({test.side / 2, test.side / 2, test.side + test.numDiscs});
        EXPECT_TRUE(discs.IsSpentWhenExpected()) << test.side;
        EXPECT_FALSE(discs.IsSpent()) << test.side;
        measure(test.numDiscs);
        EXPECT_TRUE(discs.IsSpent()) << test.side;
    }
}

// Discs announced are measured side by side; each must come out exactly as a plain running mean over its pixels gives
// it.
TEST(PupilFinder, MeasuresAnnouncedDiscsAsAlone)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 255);
    const auto working = PaintImage(400, 330, [&](int x, int y) { return x >= 70 && y < 15 ? 255 : level(random); });
    // The reference for both passes. Pixels of 100 and more go into the percentage only, never
    // into the mean or deviation. For a disc outside the image the percentage is 0 / 0, which is
    // NaN.
    const auto plain = [&](const CCircle<int>& circle) {
        vigra::FindAverageAndVariance<unsigned char> dark;
        double numBright = 0.0;
        CDiscMask(circle, working.size()).ForEachPixel([&](int x, int y) {
            if (working(x, y) >= 100)
                ++numBright;
            else
                dark(working(x, y));
        });
        return std::array{dark.average(), std::sqrt(dark.variance()), numBright / (numBright + dark.count()) * 100.0};
    };

    // Of many sizes, one announced twice, one across a corner, one outside and one of all bright pixels; the two
    // largest fill more than the buffer of the pixels announced.
    const CCircle<int> circles[] = {{40, 30, 25}, {41, 30, 3},     {10, 60, 14},    {40, 30, 25},
                                    {45, 35, 40}, {-30, 5, 4},     {60, 20, 9},     {70, 50, 1},
                                    {88, 0, 6},   {200, 165, 190}, {300, 200, 120}, {80, 6, 4}};
    for (const bool isAnnounced : {true, false})
    {
        // A new object for each pass, so that no disc measured in the first pass can answer for
        // the second.
        CDiscStatistics discs(working, 100);
        if (isAnnounced)
            for (const auto& circle : circles)
                discs.Expect(circle);
        for (const auto& circle : circles)
        {
            SCandidateStatistics statistics;
            discs.CalculateRegionStatistics(statistics, circle);
            const std::array measured{statistics.meanGrey, statistics.greyDeviation, statistics.specularPercentage};
            const auto expected = plain(circle);
            // The comparison is exact, without a tolerance. A running mean rounds at every step,
            // so measuring side by side has to visit each disc's pixels in the same order as
            // measuring alone. NaN differs even from itself and therefore needs its own check.
            for (std::size_t i = 0; i < measured.size(); ++i)
                EXPECT_TRUE(std::isnan(measured[i]) ? std::isnan(expected[i]) : measured[i] == expected[i])
                    << circle.GetX() << ", " << circle.GetY() << ", " << circle.GetRadius() << ": " << i << ", "
                    << isAnnounced;
        }
    }
}

TEST(PupilFinder, MergesOnlyArcsOfOneCircle)
{
    CEdgePupilFinder::Candidates merged;
    const auto finder = AtStage1(CEdgePupilFinder());
    double numPointsLeft = 1000;
    // The two arcs are opposite quarters of one circle; trying the pair costs its 16 + 16 points.
    finder.MergeCircleCandidates(merged, {MakeArc(20, 0), MakeArc(20, 2)}, numPointsLeft);
    ASSERT_EQ(merged.size(), 1U);
    EXPECT_THAT(merged[0].circle, IsCircle(50, 50, 19.5, 0.5));
    EXPECT_EQ(merged[0].contour.GetNumPoints(), 32);

    // Radii 20 and 11 are near enough for a fit to be tried, so this pair is paid for although it
    // fails. Radii 20 and 9 below are ruled out before any fit. Each call also has to clear what
    // the call before left in the output.
    finder.MergeCircleCandidates(merged, {MakeArc(20, 0), MakeArc(11, 0)}, numPointsLeft);
    EXPECT_THAT(merged, IsEmpty()) << "no circle fits both";
    finder.MergeCircleCandidates(merged, {MakeArc(20, 0), MakeArc(9, 2)}, numPointsLeft);
    EXPECT_THAT(merged, IsEmpty()) << "their radii are too far apart";
    EXPECT_EQ(numPointsLeft, 1000 - 2 * 32) << "a pair that is not near costs nothing";
}

// 24 arcs of 16 points on one circle make 276 pairs, in the order (0, 1), (0, 2) ... (0, 23), (1, 2) ...
TEST(PupilFinder, MergesPairsOfArcsUntilTheirPointsRunOut)
{
    CEdgePupilFinder::Candidates arcs;
    arcs.reserve(24);
    for (int arc = 0; arc < 24; ++arc)
        arcs.push_back(MakeArc(20, arc % 4));
    CEdgePupilFinder::Candidates merged;
    const auto finder = AtStage1(CEdgePupilFinder());
    // Enough for 256 pairs of 32 points; the 31 left over do not pay for another pair.
    double numPointsLeft = 256 * 32 + 31;
    finder.MergeCircleCandidates(merged, arcs, numPointsLeft);
    ASSERT_EQ(merged.size(), 256U);
    // Arcs 0 to 16 lead 23 + 22 + ... + 7 = 255 pairs, so the next pair is the first led by arc
    // 17. Index 16 is where the second arc's points begin in the merged contour.
    EXPECT_EQ(merged.back().contour[16], arcs[18].contour[0]) << "the 256th pair is (17, 18)";
    EXPECT_EQ(numPointsLeft, 31);

    finder.MergeCircleCandidates(merged, arcs, numPointsLeft);
    EXPECT_THAT(merged, IsEmpty());
}

TEST(PupilFinder, RanksTheBestFirstAndTheRestByScoreOverRadius)
{
    CCandidateStore store(256);
    store.Add(0.10, MakeArc(10, 0));
    store.Add(0.20, MakeArc(40, 0));
    store.Add(0.15, MakeArc(5, 0));
    CEdgePupilFinder::Contours ranked;
    store.Rank(ranked);
    ASSERT_EQ(ranked.size(), 3U);
    // Low scores are good. 0.10 comes first by its score alone, although 0.10 / 10 = 0.01 is more
    // than 0.20 / 40 = 0.005. The division by the radius orders only the others, so radius 40
    // comes before radius 5 with 0.15 / 5 = 0.03. Each x is 50 plus the radius.
    EXPECT_THAT((std::array{ranked[0][0].x, ranked[1][0].x, ranked[2][0].x}), ElementsAre(60, 90, 55));
}

// The store keeps the first of the ranking alone; its twin keeps every candidate, and ranks them all at the end.
TEST(PupilFinder, StoreRanksItsFirstCandidatesAsAStoreOfAllWould)
{
    // Needs at least one candidate, because it reads the first entry unchecked. A multimap keeps
    // equal keys in the order of insertion, which settles ties; the pointers in the second map
    // stay valid as long as the first map lives.
    const auto rankAll = [](const std::vector<std::pair<double, SCircleCandidate>>& candidates) {
        const std::multimap<double, SCircleCandidate> store(candidates.begin(), candidates.end());
        std::multimap<double, const CContour<int>*> others;
        for (auto entry = std::next(store.begin()); entry != store.end(); ++entry)
            others.emplace(entry->first / entry->second.circle.GetRadius(), &entry->second.contour);
        CEdgePupilFinder::Contours ranked{store.begin()->second.contour};
        for (const auto& entry : others)
            ranked.push_back(*entry.second);
        return ranked;
    };

    // Few scores and radii, so that many keys are equal; each contour is one point, which names the candidate.
    const auto noise = Synthetic::MakeNoise(400, 1, 3).pixels;
    std::vector<std::pair<double, SCircleCandidate>> candidates;
    candidates.reserve(200);
    // Candidate i uses pixels 2i and 2i + 1, so 200 candidates take all 400. Seven scores and
    // three radii allow 21 combinations, which makes ties certain.
    for (int i = 0; i < 200; ++i)
        candidates.push_back({0.5 + noise[2 * i] % 7, {{0, 0, 5.0 + noise[2 * i + 1] % 3}, CContour<int>({{i, 0}})}});
    const auto names = [](const CEdgePupilFinder::Contours& contours) {
        std::vector<int> firstXs;
        for (const auto& contour : contours)
            firstXs.push_back(contour[0].x);
        return firstXs;
    };
    const auto all = names(rankAll(candidates));
    for (const std::size_t capacity : {1U, 2U, 37U, 200U, 256U})
    {
        CCandidateStore store(capacity);
        for (const auto& [score, candidate] : candidates)
            store.Add(score, candidate);
        CEdgePupilFinder::Contours ranked;
        store.Rank(ranked);
        // A capacity of 256 is more than the 200 candidates, hence the minimum; the full ranking
        // is then expected.
        EXPECT_THAT(names(ranked), ElementsAreArray(all.begin(), all.begin() + std::min(capacity, all.size())))
            << capacity;
    }
}

TEST(PupilRefinement, FollowsTheEdgeOrFallsBackOnTheCandidate)
{
    const struct
    {
        const char* what;
        double discRadius;
        int candidateRadius;
        double radius;
        int order;
    } cases[] = {
        {"an edge nearby", 45, 38, 43.5, 3},
        {"no edge", 0, 38, 37.5, 2},
        {"a candidate too small to refine", 30, 24, 23.5, 2},
    };
    for (const auto& test : cases)
    {
        const CCircle<int> circle(300, 200, test.candidateRadius);
        SPoint2D<double> centre;
        CFourierRep<double> boundary;
        CPolarRefinements refinements;
        RefinePupilBoundary(centre, boundary, {CircleToDouble(circle), circle.GetContour(40)},
                            MakeView(MakeDarkDisc(test.discRadius)), refinements);
        EXPECT_THAT(CCircle<double>(centre, boundary.GetMeanRadius()), IsCircle(300, 200, test.radius, 1.5))
            << test.what;
        // The order tells the two ways apart: 3 for a boundary that follows an edge, 2 for the
        // candidate's own circle. In the last case there is an edge at 30, but a candidate of
        // radius 24 is not refined towards it.
        EXPECT_EQ(boundary.GetOrder(), test.order) << test.what;
    }
}

TEST(PupilRefinement, LooksAbout39CirclesAStageAndRecallsThem)
{
    const auto image = PaintImage(640, 480, [](int x, int y) {
        return std::hypot(x - 200, y - 200) < 45 || std::hypot(x - 450, y - 250) < 35 ? 20 : 120;
    });
    const auto refine = [&](CPolarRefinements& refinements, double x, double y, double radius) {
        const CCircle<double> circle(x, y, radius);
        // The centre starts at -1 so that a call which gives up can be seen to leave its outputs
        // alone.
        SPoint2D<double> centre{-1, -1};
        CFourierRep<double> boundary;
        const bool done = RefinePupilBoundary(centre, boundary, {circle, CircleToInt(circle).GetContour(40)},
                                              MakeView(image), refinements);
        return std::tuple{done, centre.x, centre.y, boundary.GetMeanRadius()};
    };
    const auto alone = [&](double x, double y, double radius) {
        CPolarRefinements refinements;
        return refine(refinements, x, y, radius);
    };

    // Twenty radii about one disc and nineteen about the other make 39 circles. They take turns
    // between the discs, so a result recalled for the wrong circle would differ from the one found
    // alone.
    CPolarRefinements refinements;
    for (int radius = 30; radius < 50; ++radius)
    {
        EXPECT_EQ(refine(refinements, 200.2, 199.8, radius), alone(200.2, 199.8, radius)) << radius;
        if (radius < 49)
        {
            EXPECT_EQ(refine(refinements, 450, 250, radius), alone(450, 250, radius)) << radius;
        }
    }
    // Rounded to whole numbers this is (200, 200, 30), the same as (200.2, 199.8, 30) from the
    // loop, so it needs no new look even though the limit is reached.
    EXPECT_EQ(refine(refinements, 200, 200, 30.3), alone(200, 200, 30.3)) << "a circle met again";
    EXPECT_EQ(refine(refinements, 450, 250, 49), std::tuple(false, -1.0, -1.0, 0.0)) << "a 40th circle";
    EXPECT_EQ(refine(refinements, 450, 250, 20), alone(450, 250, 20)) << "a candidate too small to refine";
    EXPECT_THAT(std::get<3>(alone(200, 200, 30)), DoubleNear(43.5, 1.5));
    EXPECT_THAT(std::get<3>(alone(450, 250, 30)), DoubleNear(33.5, 1.5));
}

TEST(PupilRefinement, ContourIsShiftedAndItsBandMayLeaveThePolarImage)
{
    const CUnwrapPupilBoundaryRefine refine;
    CContour<double> contour;
    CFourierRep<double> boundary;
    const auto polar = UnwrapAbout(MakeView(MakeDarkDisc(18)), {300, 200}, 30);
    // This call and the next differ in the last argument alone: 1.0 gives no contour, 0.5 gives
    // one of 512 points.
    refine.RefineToContour(contour, boundary, {300, 200, 20}, polar, 2, 1.0);
    EXPECT_TRUE(contour.IsEmpty());

    refine.RefineToContour(contour, boundary, {300, 200, 20}, polar, 2, 0.5);
    ASSERT_EQ(contour.GetNumPoints(), 512);
    // The contour lies exactly one pixel to the left of the boundary that comes with it, so the
    // two cannot stand in for each other.
    EXPECT_EQ(contour[0].x, boundary.GetContour(512, {300, 200})[0].x - 1);
    EXPECT_NEAR(boundary.GetMeanRadius(), 18, 3);

    EXPECT_ERROR(CSegmentationError, "has to be of width 512",
                 refine.RefineToContour(contour, boundary, {300, 200, 30}, GreyImage(511, 256), 2, 1.0));
}

// Many cases sit in pairs on the two sides of a limit. A lone peak is refused at row 5 and taken
// at row 6, even with no clean column; two peaks need 16 clean columns, not 15. At 29 clean
// columns row 36 wins with 1 against 9, while at 30 row 3 wins with 2 against 1. With 32, a first
// peak at row 19 is kept against 9, but one at row 18 loses to 4.5. The peaks of each list are in
// ascending order of row.
TEST(PupilRefinement, ChoosesAmongPeaks)
{
    const struct
    {
        std::vector<SPeak> peaks;
        int cleanColumns;
        std::optional<int> row;
    } cases[] = {
        {{{5, 9}}, 32, {}},
        {{{6, 9}}, 0, 6},
        {{{12, 1}, {20, 9}}, 15, {}},
        {{{12, 1}, {20, 9}}, 16, 20},
        {{{10, 9}, {36, 1}}, 29, 36},
        {{{5, 9}, {20, 1}, {30, 2}}, 29, 30},
        {{{3, 1}, {20, 2}}, 30, 20},
        {{{3, 2}, {20, 1}}, 30, 3},
        {{{18, 1}, {30, 4.5}}, 32, 30},
        {{{19, 1}, {30, 9}}, 32, 19},
        {{{8, 2}, {14, 2}, {23, 5}}, 32, 23},
        {{{8, 2}, {14, 2}, {19, 3}, {24, 7}}, 32, 24},
    };
    // The difference of the addresses is the index of the failing case.
    for (const auto& test : cases)
        EXPECT_EQ(CUnwrapPupilBoundaryRefine().ChooseEdgeRow(test.peaks, test.cleanColumns), test.row) << &test - cases;
}
