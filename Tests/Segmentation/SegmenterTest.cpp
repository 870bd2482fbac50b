/*
 * Runs the segmenters on synthetic eyes whose circles are known, and checks the contours found,
 * the iris searches spent and the rescaling of results. Segment wraps a fresh multi-stage
 * segmenter in the resample decorator, so the tests that use it take the full path, rescaling
 * included. The AdaptiveThreshold tests bypass both and run a single stage on an SIrisSearches of
 * their own, since they need to read afterwards how many searches are left and which pupils
 * failed.
 */
#include "Segmentation/AdaptiveThresholdEdgeSegmenter.h"
#include "Segmentation/MultiStageSegmenter.h"
#include "Segmentation/Pupil/EdgePupilFinder.h"
#include "Segmentation/SegmentationError.h"
#include "Segmentation/StdResampleDecorator.h"
#include "Support/TestImages.h"

#include <boost/make_shared.hpp>

using namespace Velnor;
using namespace Velnor::Segmentation;
using Utils::CCircle;

namespace
{

std::unique_ptr<CSegmenterBase> MakeSegmenter()
{
    return std::make_unique<CMultiStageSegmenter<CEdgePupilFinder>>(boost::make_shared<CEdgePupilFinder>());
}

SSegmentationInfo Segment(const GreyImage& image)
{
    SSegmentationInfo info;
    CStdResampleDecorator(MakeSegmenter()).Run(info, MakeView(image));
    return info;
}

} // namespace

TEST(MultiStage, ALaterStageFindsAPupilTooSmallForTheFirst)
{
    Synthetic::SCapture capture;
    capture.pupilRadius = 15;
    // The default highlight, 10 pixels from the centre with a radius of 7, would reach 17 pixels
    // out and break the edge of a pupil of radius 15.
    capture.reflectionRadius = 0;
    const auto info = Segment(ToImage(Synthetic::Render(capture)));
    ASSERT_TRUE(info.HasPupilAndIris());
    EXPECT_THAT(CCircle<double>(info.GetPupilContour()), IsCircle(320, 240, 15, 2));
    EXPECT_EQ(std::tie(info.method, info.width, info.height), std::tuple("MultiStageSegmenter", 640, 480));
}

TEST(MultiStage, GoesOnFromADarkerDiscThatHasNoIris)
{
    auto eye = ToImage(Synthetic::Render({}));
    // Level 2 is darker than the pupil, which is 22 give or take 2 of noise. The lambda reads the
    // old eye while PaintImage fills a new image; the assignment comes only after the last pixel.
    eye = PaintImage(640, 480, [&](int x, int y) { return std::hypot(x - 590, y - 430) < 30 ? 2 : eye(x, y); });
    EXPECT_THAT(CCircle<double>(Segment(eye).GetIrisContour()), IsCircle(320, 240, 105, 3));
}

// The stages of a request share their iris searches, and pass over a pupil whose search has failed before.
TEST(AdaptiveThreshold, SearchesAsManyPupilsAsTheRequestHasLeft)
{
    auto eye = ToImage(Synthetic::Render({}));
    eye = PaintImage(640, 480, [&](int x, int y) { return std::hypot(x - 590, y - 430) < 30 ? 2 : eye(x, y); });
    CEdgePupilFinder finder;
    finder.SetParameters(GetStage1Parameters());
    finder.SetMaxPupilRadius(102);
    const auto search = [&](SIrisSearches& searches) {
        SSegmentationInfo info;
        CAdaptiveThresholdEdgeSegmenter<CEdgePupilFinder>(finder, 170, searches).Run(info, MakeView(eye));
        return info;
    };

    // Both pupils cost a search: 12 less one for the disc and one for the eye leaves 10.
    SIrisSearches plenty{12, {}};
    EXPECT_TRUE(search(plenty).HasPupilAndIris());
    EXPECT_EQ(plenty.numLeft, 10U) << "the dark disc first, then the eye";
    ASSERT_EQ(plenty.failedPupils.size(), 1U);

    // The darker disc comes first and uses up the only search, so the run ends with a pupil but no
    // iris.
    SIrisSearches one{1, {}};
    const auto cut = search(one);
    EXPECT_TRUE(cut.pupilFound && !cut.irisFound) << "the disc was tried, and then no more";
    EXPECT_EQ(one.numLeft, 0U);

    // Starts with the failures of the first run. Passing over the disc costs nothing, so the
    // single search goes to the eye.
    SIrisSearches known{1, plenty.failedPupils};
    EXPECT_TRUE(search(known).HasPupilAndIris()) << "the disc is passed over";
    EXPECT_EQ(known.numLeft, 0U);
}

// The grid holds 70 pupils without an iris.
TEST(AdaptiveThreshold, SearchesAt27PupilsAtMostWhateverTheRequestHasLeft)
{
    CEdgePupilFinder finder;
    finder.SetParameters(GetStage1Parameters());
    finder.SetMaxPupilRadius(102);
    SIrisSearches plenty{100, {}};
    SSegmentationInfo info;
    CAdaptiveThresholdEdgeSegmenter<CEdgePupilFinder>(finder, 170, plenty)
        .Run(info, MakeView(ToImage(Synthetic::MakeGridOfPupils())));
    EXPECT_TRUE(info.pupilFound && !info.irisFound);
    // With 70 pupils and 100 searches, the request's own budget would never run out; only the
    // limit of 27 for one run leaves 73.
    EXPECT_EQ(plenty.numLeft, 100U - 27U);
}

TEST(MultiStage, ReportsAPupilWithoutAnIris)
{
    const auto info = Segment(ToImage(Synthetic::MakeGridOfPupils()));
    EXPECT_TRUE(info.pupilFound);
    EXPECT_FALSE(info.irisFound);
}

TEST(MultiStage, NeedsTheDecoratorForALargeImage)
{
    const auto large = ToImage(Synthetic::Render({}, 2.0));
    SSegmentationInfo info;
    EXPECT_ERROR(CSegmentationError, "Illegal size for input image: 1280x960",
                 MakeSegmenter()->Run(info, MakeView(large)));

    info = Segment(large);
    // Everything is twice the default eye: centre (320, 240), radius 105 and the tolerance of 3
    // used above.
    EXPECT_THAT(CCircle<double>(info.GetIrisContour()), IsCircle(640, 480, 210, 6));
    EXPECT_EQ(std::tie(info.method, info.width, info.height), std::tuple("MultiStageSegmenter", 1280, 960));
}

TEST(Decorator, RescalesOnlyWhatWasFound)
{
    SSegmentationInfo info;
    info.upperEyelidFound = true;
    // Both lids start as the same curve, but only the upper is marked as found. The lower
    // therefore stays as it was and serves as the reference: doubled in size, the curve gives at
    // 200 twice what it gave at 100.
    info.upperEyelid = info.lowerEyelid = {0.01, 0.5, 20};
    CStdResampleDecorator::RescaleInfo(info, 2);
    EXPECT_EQ(info.upperEyelid(200), 2 * info.lowerEyelid(100));
    EXPECT_EQ(info.lowerEyelid.GetC(), 20);
}
