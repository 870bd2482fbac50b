#include "ImageFilter/BlobScanner.h"
#include "ImageFilter/ContourCircleFinder.h"
#include "ImageFilter/ImageFilterError.h"
#include "ImageFilter/NistKindFilter.h"
#include "Support/TestImages.h"

using namespace Velnor;
using namespace Velnor::ImageFilter;
using Segmentation::SSegmentationInfo;
using Synthetic::MakeNoise;
using ::testing::ElementsAre;
using Utils::CParabola;
using Utils::SCircleCandidate;

namespace
{

bool IsOnRing(int x, int y, int centreX, int centreY, double radius)
{
    return std::abs(std::hypot(x - centreX, y - centreY) - radius) <= 1.0;
}

std::vector<SCircleCandidate> FindCircles(const GreyImage& edges, double minCircularity = 0.75,
                                          std::size_t maxCircles = 100)
{
    CContourCircleFinder finder;
    finder.SetMinCircularity(minCircularity);
    finder.SetMaxCircles(maxCircles);
    std::vector<SCircleCandidate> circles;
    finder.Find(circles, edges);
    return circles;
}

SSegmentationInfo MakeInfo(double x, double y)
{
    SSegmentationInfo info;
    info.pupilFound = info.irisFound = true;
    info.pupilCentre = info.irisCentre = {x, y};
    info.irisBoundary = MakeRoundBoundary(100);
    return info;
}

/// The masked image of a grey eye whose iris lies about (320, 240), and so about (160, 120) in the result.
GreyImage MakeMasked(bool upper, const CParabola<double>& eyelid, int width = 640)
{
    auto info = MakeInfo(320, 240);
    (upper ? info.upperEyelidFound : info.lowerEyelidFound) = true;
    (upper ? info.upperEyelid : info.lowerEyelid) = eyelid;
    GreyImage out;
    SSegmentationInfo moved;
    CNistKindFilter(CNistKindFilter::kMaskedKind).Apply(out, moved, MakeView(MakeFlatImage(width, 480, 64)), info);
    return out;
}

/// The boundary from a start as the rule of the trace says, one neighbour after another, and the number of points at
/// the first return. The image's border counts as unset.
std::pair<std::vector<Utils::SPoint2D<int>>, int> TraceByTheRule(const GreyImage& image, Utils::SPoint2D<int> start)
{
    constexpr Utils::SPoint2D<int> kClockwise[] = {{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                                   {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    const auto isSet = [&](int x, int y) {
        return x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1 && image(x, y) != 0;
    };
    const auto findSet = [&](const Utils::SPoint2D<int>& point, int from) {
        for (int turn = 0; turn < 8; ++turn)
            if (isSet(point.x + kClockwise[(from + turn) % 8].x, point.y + kClockwise[(from + turn) % 8].y))
                return (from + turn) % 8;
        return from;
    };

    std::vector<Utils::SPoint2D<int>> points{start};
    const int firstDirection = findSet(start, 0);
    int firstLapSize = 0;
    auto point = start;
    for (int direction = firstDirection;;)
    {
        point = {point.x + kClockwise[direction].x, point.y + kClockwise[direction].y};
        direction = findSet(point, (direction + 5) % 8); // just past the way back
        points.push_back(point);
        if (point.x == start.x && point.y == start.y)
        {
            firstLapSize = firstLapSize == 0 ? static_cast<int>(points.size()) : firstLapSize;
            if (direction == firstDirection)
                return {points, firstLapSize};
        }
    }
}

} // namespace

TEST(BlobScanner, TracesEveryBoundaryAsTheRuleSays)
{
    // From scattered pixels to one blob with holes: the trace enters pixels of nearly every neighbourhood that it can,
    // from every side.
    const auto noise = ToImage(MakeNoise(240, 180, 11));
    for (const int level : {30, 60, 90, 110, 128, 140, 160, 190, 220})
    {
        const auto image = PaintImage(240, 180, [&](int x, int y) { return noise(x, y) < level; });
        CBlobScanner scanner(image);
        Utils::CContour<int> points;
        int numStarts = 0;
        while (scanner.FindNextStart())
        {
            ++numStarts;
            const int firstLapSize = scanner.TraceBoundary(points, true, std::numeric_limits<int>::max());
            const auto [expected, expectedFirstLapSize] = TraceByTheRule(image, points[0]);
            ASSERT_EQ(std::vector(points.begin(), points.end()), expected)
                << level << " from " << points[0].x << ", " << points[0].y;
            ASSERT_EQ(firstLapSize, expectedFirstLapSize) << level;
        }
        EXPECT_GT(numStarts, 0) << level;
    }
}

TEST(ContourCircles, TraceClockwiseAndCountTheStartTwice)
{
    const auto circles = FindCircles(PaintImage(12, 12, [](int x, int y) { return x > 3 && x < 9 && y > 3 && y < 9; }));
    ASSERT_EQ(circles.size(), 1U);
    const auto& contour = circles[0].contour;
    ASSERT_EQ(contour.GetNumPoints(), 17);
    EXPECT_THAT((std::array{contour[0], contour[1], contour[8], contour[16]}),
                ElementsAre(IsPoint(4, 4), IsPoint(5, 4), IsPoint(8, 8), IsPoint(4, 4)));
}

TEST(ContourCircles, ComeInRasterOrderWithOnlyTheOutsideOfARing)
{
    const auto edges = PaintImage(120, 60, [](int x, int y) {
        return IsOnRing(x, y, 20, 35, 12) || IsOnRing(x, y, 60, 20, 8) || IsOnRing(x, y, 112, 30, 12);
    });
    const auto circles = FindCircles(edges);
    ASSERT_EQ(circles.size(), 2U) << "the third leaves the image";
    EXPECT_THAT(circles[0].circle, IsCircle(60, 20, 8.5, 0.3));
    EXPECT_THAT(circles[1].circle, IsCircle(20, 35, 12.5, 0.3));

    const auto first = FindCircles(edges, 0.75, 1);
    ASSERT_EQ(first.size(), 1U) << "the scan ends at the limit";
    EXPECT_THAT(first[0].circle, IsCircle(60, 20, 8.5, 0.3));
}

TEST(ContourCircles, PassOverAStraightEdge)
{
    const auto edges = PaintImage(60, 60, [](int x, int y) { return y == 3 || IsOnRing(x, y, 30, 30, 12); });
    EXPECT_EQ(FindCircles(edges, -1.0).size(), 1U);
}

TEST(KindFilter, CropsAboutTheIrisAndMovesTheRecord)
{
    const auto eye = ToImage(Synthetic::MakeNoise(640, 480, 1));
    const struct
    {
        double x;
        double y;
        vigra::Rect2D crop;
    } cases[] = {
        {320.25, 240.75, {160, 121, 480, 361}},
        {320.5, 240.5, {161, 121, 481, 361}},
        {150, 240, {0, 120, 300, 360}}, // cut on both sides
    };
    for (const auto& test : cases)
    {
        GreyImage out;
        SSegmentationInfo moved;
        CNistKindFilter(CNistKindFilter::kCroppedKind).Apply(out, moved, MakeView(eye), MakeInfo(test.x, test.y));
        const auto corner = test.crop.upperLeft();
        EXPECT_EQ(PixelsOf(out), PixelsOf(PaintImage(test.crop.width(), test.crop.height(),
                                                     [&](int x, int y) { return eye(corner.x + x, corner.y + y); })));
        EXPECT_THAT(moved.pupilCentre, IsPoint(test.x - corner.x, test.y - corner.y));
        EXPECT_EQ(vigra::Size2D(moved.width, moved.height), test.crop.size());
    }
}

TEST(KindFilter, PaintsOutsideTheIrisAndBeyondAStraightEyelid)
{
    const auto out = MakeMasked(true, {0, 0, 180});
    EXPECT_EQ(out(160, 120), 64);
    EXPECT_EQ(out(5, 120), 200);
    EXPECT_EQ(out(160, 50), 128);
    EXPECT_EQ(out(5, 5), 128) << "the eyelid lies over the outside";
    EXPECT_EQ(out(160, 60), 64 + (1 + 6 + 15)) << "three rows of the kernel reach the eyelid";
    EXPECT_EQ(MakeMasked(false, {0, 0, 300})(160, 190), 128);
}

TEST(KindFilter, LeavesOutAnEyelidThatBulgesIntoTheIris)
{
    const struct
    {
        bool upper;
        double a;
        double vertexX;
        int width;
        bool isUsed;
    } cases[] = {
        {true, -0.01, 320, 640, false},   {true, -0.004, 430, 640, true},  {true, -0.003, 320, 640, true},
        {true, -0.003, 320, 1280, false}, {false, 0.005, 320, 640, false}, {false, 0.003, 320, 640, true},
        {false, 0.003, 320, 1280, false},
    };
    for (const auto& test : cases)
    {
        const CParabola<double> eyelid(test.a, -2 * test.a * test.vertexX, test.a * test.vertexX * test.vertexX + 240);
        const auto out = MakeMasked(test.upper, eyelid, test.width);
        EXPECT_EQ(out(160, test.upper ? 40 : 200), test.isUsed ? 128 : 64) << test.a << " in " << test.width;
    }
}

TEST(KindFilter, RefusesWhatGivesNoIrisImage)
{
    const GreyImage eye(640, 480);
    const struct
    {
        int kind;
        GreyView eye;
        SSegmentationInfo info;
        const char* error;
    } cases[] = {
        {3, {}, MakeInfo(320, 240), "Input image has invalid size: 0 by 0"},
        {3, MakeView(eye), {}, "Info does not have pupil/iris"},
        {3, MakeView(eye), MakeInfo(140, 240), "Iris does not fit fully"},
        {3, MakeView(eye), MakeInfo(320, 370), "Iris does not fit fully"},
        {5, MakeView(eye), MakeInfo(320, 240), "Unknown NIST Kind image requested"},
    };
    GreyImage out;
    SSegmentationInfo moved;
    for (const auto& test : cases)
        EXPECT_ERROR(CImageFilterError, test.error, CNistKindFilter(test.kind).Apply(out, moved, test.eye, test.info));
}
