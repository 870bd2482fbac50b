/*
 * Tests segmentation that starts from reflections or from a given point in the pupil: finding
 * bright spots, fitting a boundary to points, two methods that find the pupil, the iris search
 * around given pupils, and the whole run on one image. Noise and painted discs give images whose
 * right answer is known. Most pupil tests go through one helper, in which a circle of zeros means
 * that nothing was found.
 */
#include "Segmentation/Normalisation/NormImageFilter.h"
#include "Segmentation/Reflection/BoundaryFit.h"
#include "Segmentation/Reflection/PupilRegion.h"
#include "Segmentation/Reflection/SpecRefSegmenter.h"
#include "Segmentation/Reflection/VelnorSegmenter.h"
#include "Segmentation/SegmentationError.h"
#include "Support/TestImages.h"

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;

namespace
{

// The record points at the image's own pixels, so the image has to outlive it; the non-const
// reference keeps temporaries out.
VelnorImage ToRecord(GreyImage& image)
{
    return {static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), image.begin()};
}

// The old image is read while the new one is built, and only then replaced. Take a record after
// painting, not before.
void PaintDisc(GreyImage& image, int x, int y, double radius, int level)
{
    image = PaintImage(image.width(), image.height(), [&](int column, int row) {
        return std::hypot(column - x, row - y) <= radius ? level : image(column, row);
    });
}

CCircle<int> FindPupil(GreyImage image, const SPoint2D<int>& start, int method)
{
    const auto record = ToRecord(image);
    // Starts with values other than zero, so that an answer of (0, 0, 0) shows that the method has
    // reset the circle.
    CCircle<int> circle(1, 2, 3);
    VelnorSegmenter().FindPupil(circle, &record, 0, start, method);
    return circle;
}

GreyImage MakePupilAt(int x, int y)
{
    auto image = ToImage(Synthetic::MakeNoise(640, 480, 1, 147, 153));
    PaintDisc(image, x, y, 40, 30);
    return image;
}

} // namespace

TEST(Reflections, AreTheBrightSpotsEvenestFirst)
{
    auto image = MakeFlatImage(200, 60, 128);
    PaintDisc(image, 30, 30, 8, 250);
    // The darker middle makes this spot less even than the larger one at 150, so it comes second.
    // The disc of level 5 is no reflection and must not appear.
    PaintDisc(image, 30, 30, 2, 215);
    PaintDisc(image, 90, 30, 8, 5);
    PaintDisc(image, 150, 30, 16, 250);
    // Starts with one circle in it, which Find has to drop.
    CGradientCircleFinder::Circles circles(1);
    CGradientCircleFinder().Find(circles, MakeView(image));
    EXPECT_THAT(circles, testing::ElementsAre(IsCircle(150, 30, 16.5, 1), IsCircle(30, 30, 8.5, 1)));
}

TEST(BoundaryFit, GivesNothingForPointsThatDecideNoBoundary)
{
    const auto circle = FitFourierBoundary(2, CCircle<int>(0, 0, 10).GetContour(4), 16, {});
    ASSERT_TRUE(circle);
    EXPECT_THAT(circle->radii, testing::Each(testing::DoubleNear(10, 1e-9)));
    EXPECT_FALSE(FitPupilBoundary(CContour<int>({{5, 0}, {0, 5}}), {}));
    // Three points, but all in one direction from (0, 0), so they say nothing about the rest of
    // the boundary.
    EXPECT_FALSE(FitPupilBoundary(CContour<int>({{5, 0}, {6, 0}, {7, 0}}), {}));
}

TEST(BoundaryFit, ACircleIsInABoxByItsCentreAndTheHeight)
{
    // The circle reaches down to 5 + 3 = 8, past the box's end at 7, and still counts: its centre
    // is inside and its height of 6 fits into 7. A radius of 4 needs 8.
    EXPECT_TRUE(IsCircleInRect({5, 5, 3}, {0, 0, 10, 7}));
    EXPECT_FALSE(IsCircleInRect({5, 5, 4}, {0, 0, 10, 7}));
    EXPECT_FALSE(IsCircleInRect({10, 5, 1}, {0, 0, 10, 7}));
}

TEST(PupilMethods, FindADarkDiscAndNothingWithoutOne)
{
    for (const int method : {VelnorSegmenter::kByThreshold, VelnorSegmenter::kByProfile})
    {
        EXPECT_THAT(FindPupil(MakePupilAt(300, 200), {304, 196}, method), IsCircle(300, 200, 40, 5)) << method;
        EXPECT_THAT(FindPupil(MakeFlatImage(640, 480, 150), {300, 200}, method), IsCircle(0, 0, 0, 0)) << method;
    }
    // A method number of 2 finds nothing, without an error, although the disc lies right at the
    // start point.
    EXPECT_THAT(FindPupil(MakePupilAt(300, 200), {300, 200}, 2), IsCircle(0, 0, 0, 0));
}

TEST(PupilMethods, ByThresholdGivesUpOnTheEdgeOfItsWindow)
{
    // The disc is centred on the start point each time, so it is the place near the border that
    // makes the method give up. Five columns from the edge is still too near.
    for (const auto& start : {SPoint2D<int>{1, 200}, {5, 200}, {639, 200}, {300, 2}, {300, 479}})
        EXPECT_EQ(FindPupil(MakePupilAt(start.x, start.y), start, VelnorSegmenter::kByThreshold).GetRadius(), 0)
            << start.x << " " << start.y;
}

TEST(PupilMethods, ByThresholdKeepsItsFirstHundredEdgePoints)
{
    // The region has 58 rows with an edge on either side, 116 points in all, so the limit of 100
    // takes effect.
    const auto region = PaintImage(60, 60, [](int x, int y) { return x > 9 && x < 50 && y > 0 && y < 59; });
    const auto points = CollectEdgePoints(region, {30, 9});
    ASSERT_EQ(points.GetNumPoints(), 100);
    // The points are the first columns outside the region, 9 and 50. The scan starts five rows
    // below the given point, at 9 + 5 = 14, and goes upwards first.
    EXPECT_THAT((std::array{points[0], points[1], points[2]}),
                testing::ElementsAre(IsPoint(9, 14), IsPoint(50, 14), IsPoint(9, 13)));
}

TEST(PupilMethods, ByProfileTakesNoMedianOfAHalfLostInReflections)
{
    auto image = MakePupilAt(300, 200);
    const auto paintGlare = [&](int fromColumn) {
        image = PaintImage(640, 480, [&](int x, int y) {
            const double distance = std::hypot(x - 300, y - 200);
            return x >= fromColumn && distance > 56 && distance < 70 ? 255 : image(x, y);
        });
    };
    // The glare lies outside the pupil's edge at 40. From column 296 on it spoils the right half
    // and the left still gives the pupil; from column 0 on both halves are lost.
    paintGlare(296);
    EXPECT_THAT(FindPupil(image, {300, 200}, VelnorSegmenter::kByProfile), IsCircle(300, 200, 40, 6));
    paintGlare(0);
    EXPECT_EQ(FindPupil(image, {300, 200}, VelnorSegmenter::kByProfile).GetRadius(), 0);
}

TEST(PlainSegmenter, ChecksItsArguments)
{
    GreyImage standard(640, 480);
    GreyImage other(640, 481);
    const VelnorImage records[] = {ToRecord(standard), ToRecord(other)};
    const struct
    {
        const VelnorImage* image;
        int imageType;
        SPoint2D<int> start;
        const char* error;
    } cases[] = {
        {nullptr, 0, {9, 9}, "Got null input image"},
        {&records[1], 0, {9, 9}, "has to be of size 640x480"},
        {&records[0], 0, {0, 240}, "Got pupil centre outside image"},
        {&records[0], 3, {9, 9}, "is not supported"},
    };
    CCircle<int> circle;
    for (const auto& test : cases)
        EXPECT_ERROR(CSegmentationError, test.error,
                     VelnorSegmenter().FindPupil(circle, test.image, test.imageType, test.start, 0));
}

TEST(PlainSegmenter, RecentresOnTheIrisAndDropsOnlyTheBadPupils)
{
    auto eye = ToImage(Synthetic::Render({}));
    const auto record = ToRecord(eye);
    std::list<EyeComponent> eyes;
    // The first pupil's centre is outside the image and must not spoil the search for the second,
    // which is 10 columns off the iris centre at 320.
    for (const double x : {-5.0, 330.0})
        eyes.emplace_back(CCircle<double>(x, 240, 40), SampleCircle(x, 240, 40));

    std::list<PairStats> pairs;
    EXPECT_TRUE(VelnorSegmenter().FindIris(&record, 0, eyes, pairs));
    ASSERT_EQ(pairs.size(), 1U);
    EXPECT_THAT(pairs.front().iris_.circle_, IsCircle(320, 240, 105, 3));
}

TEST(KV3T, LeavesMethodAndSizeEmptyAndIsNotPutOffByOtherReflections)
{
    auto eye = ToImage(Synthetic::Render({}));
    PaintDisc(eye, 8, 8, 6, 255);
    PaintDisc(eye, 500, 440, 9, 255);
    SSegmentationInfo info;
    info.method = "earlier";
    ASSERT_TRUE(SegmentKV3TImage(info, MakeView(eye)));
    EXPECT_THAT(CCircle<double>(info.GetPupilContour()), IsCircle(320, 240, 40, 3));
    // Success overwrites the earlier method with an empty one.
    EXPECT_EQ(std::tie(info.method, info.width, info.height), std::tuple("", 0, 0));

    EXPECT_ERROR(std::invalid_argument, "not 640 x 480", SegmentKV3TImage(info, MakeView(GreyImage(640, 481))));
    // The call that threw has left the record's earlier result in place.
    EXPECT_TRUE(info.irisFound);
}
