/*
 * Checks the making of iris images from eye images and the measuring of image quality, both
 * through the object interface. The iris tests pass pictures to CreateIrisImage and judge the
 * output by score, by bytes or by the error raised. The quality tests give GetQualityMetric
 * pictures of 20 by 20 pixels, small enough to work out by hand. A request ends in success, a
 * false return or std::invalid_argument, and the tests pin what the outputs hold afterwards.
 */
#include "ImageObjects.h"
#include "Support/TestObjects.h"

#include <climits>
#include <cmath>

using namespace VEL;
using namespace VEL::ISO;
using namespace Synthetic;

TEST(IrisImages, AreRecognisedAtOnceAndFromTheirFiles)
{
    const CTemporaryFolder folder;
    const auto eye = ToObject(MakeEye(2, 3));
    const auto stranger = ToObject(MakeEye(3, 3));
    for (const auto& [kind, type] : {std::pair(kCropped, kIsoCroppedImage), {kCroppedAndMasked, kIsoMaskedImage}})
    {
        CImage iris;
        SSegmentationResult result;
        ASSERT_TRUE(CreateIrisImage(iris, result, kind, eye));
        EXPECT_EQ(iris.GetImageType(), type);
        EXPECT_NEAR(result.irisX, iris.GetWidth() / 2.0, 1.5);
        // The height is the iris diameter plus 0.4 of a radius for the margins: a radius of 105
        // gives 2.4 * 105 = 252 rows.
        EXPECT_NEAR(iris.GetHeight(), 2.4 * result.irisRadius, 3);
        EXPECT_EQ(result.irisAreaPercentage, 0);
        EXPECT_LT(Score(eye, iris), kSameEyeScore);

        for (const char* name : {"iris.png", "iris.jp2"})
        {
            CImage loaded;
            ASSERT_TRUE(SaveImage(iris, folder.Name(name).c_str()) && LoadImage(loaded, folder.Name(name).c_str()));
            loaded.SetImageType(type);
            EXPECT_LT(Score(eye, loaded), kSameEyeScore) << kind << " " << name;
            EXPECT_GT(Score(stranger, loaded), kOtherEyeScore) << kind << " " << name;
        }
    }
}

TEST(IrisImages, MayReplaceTheirOwnInput)
{
    // The view borrows the image's own pixels, so the second request below reads from the memory
    // that it is about to replace.
    const auto viewOf = [](const CImage& image) {
        return CImageView(VELImpl::CImageRef(image).GetView().data(), image.GetWidth(), image.GetHeight());
    };
    const std::function<bool(CImage&, SSegmentationResult&)> requests[] = {
        [](CImage& image, SSegmentationResult& result) { return CreateIrisImage(image, result, kCropped, image); },
        [&](CImage& image, SSegmentationResult& result) {
            return CreateIrisImage(image, result, kCropped, viewOf(image));
        },
    };
    CImage expected;
    SSegmentationResult result;
    ASSERT_TRUE(CreateIrisImage(expected, result, kCropped, ToObject(MakeEye(1, 1))));
    for (const auto& request : requests)
    {
        auto image = ToObject(MakeEye(1, 1));
        ASSERT_TRUE(request(image, result));
        EXPECT_EQ(BytesOf(image), BytesOf(expected));

        // On failure the shared image must keep its old pixels, since clearing the output would
        // destroy the caller's input.
        const auto noEye = MakeNoise(60, 60, 1);
        image = ToObject(noEye);
        EXPECT_FALSE(request(image, result));
        EXPECT_EQ(BytesOf(image), noEye.pixels);
    }
}

TEST(IrisImages, AnyFailureLeavesADistinctOutputEmpty)
{
    SCapture nearBorder;
    nearBorder.x = 130;
    const auto eye = ToObject(MakeEye(1, 1));
    auto masked = eye;
    masked.SetImageType(kIsoMaskedImage);

    const struct
    {
        CImage in;
        int kind;
        const char* error;
    } cases[] = {
        {ToObject(Render(nearBorder)), 3, nullptr},    {ToObject(MakeNoise(320, 240, 1), kKV3TCamera), 3, nullptr},
        {{}, 3, "input image has no valid data."},     {masked, 7, "already an ISO Type 7 image."},
        {eye, 5, "Invalid kind image type specified"},
    };
    for (const auto& test : cases)
    {
        // Both outputs start out filled, so the final check proves that a failure clears them
        // rather than never touching them.
        CImage out = eye;
        SSegmentationResult result{true, true};
        const auto create = [&] {
            return CreateIrisImage(out, result, static_cast<EIrisImageType>(test.kind), test.in);
        };
        if (test.error)
            EXPECT_ERROR(std::invalid_argument, test.error, create());
        else
            EXPECT_FALSE(create());
        EXPECT_FALSE(out.IsValid() || result.irisFound);
    }
}

TEST(Quality, EqualsValuesWorkedOutByHand)
{
    // The region holds one kernel position: 80 black pixels about one of 30, whose weight is -40.
    auto picture = MakeNoise(20, 20, 1, 0, 0);
    // Row 15, column 15 is the centre of the region, which spans 11 to 19 both ways. The response
    // is 30 * -40 = -1200, its square 1440000, and the focus about 39.02.
    picture.pixels[15 * 20 + 15] = 30;
    const double power = 1200.0 * 1200.0;
    SImageQualityMetric metric;
    ASSERT_TRUE(GetQualityMetric(metric, ToObject(picture), {11, 11, 9, 9}));
    EXPECT_NEAR(metric.focus, 100 * power * power / (power * power + 1800000.0 * 1800000.0), 1e-9);
    EXPECT_NEAR(metric.contrast, 100 * std::sqrt(80.0) / 81, 1e-9);
    EXPECT_NEAR(metric.entropy, std::log2(1.0 / 81) / 81 + std::log2(80.0 / 81) * 80 / 81, 1e-12);

    ASSERT_TRUE(GetQualityMetric(metric, CImageView(picture.pixels.data(), 20, 20), {3, 3, 0, 5}));
    EXPECT_NEAR(metric.contrast, 100 * std::sqrt(399.0) / 400, 1e-9) << "a width of 0 is the whole image";
    // This region is black throughout, and a flat region must give zeros, not the outcome of a
    // division by zero.
    ASSERT_TRUE(GetQualityMetric(metric, ToObject(picture), {0, 0, 9, 9}));
    EXPECT_EQ(std::tie(metric.focus, metric.contrast, metric.entropy), std::tuple(0, 0, 0));
}

TEST(Quality, RefusesABadRegion)
{
    auto image = ToObject(MakeNoise(20, 20, 1));
    SImageQualityMetric metric{7, 7, 7};
    // Adding INT_MAX to a positive offset overflows int, so a bounds check on the plain sum could
    // let the last two regions pass.
    for (const auto& roi :
         {SROI{-1, 0, 10, 10}, {11, 0, 10, 10}, {0, 0, 10, -10}, {INT_MAX, 0, INT_MAX, 10}, {0, 10, 10, INT_MAX}})
        EXPECT_ERROR(std::invalid_argument, "Invalid region of interest specified.",
                     GetQualityMetric(metric, image, roi));
    EXPECT_EQ(metric.focus, 7);

    // Eight columns cannot hold the kernel, which takes nine. This returns false and sets the
    // contrast to -1, unlike the errors raised above, which leave the metric as it was.
    EXPECT_FALSE(GetQualityMetric(metric, image, {0, 0, 8, 20}));
    EXPECT_EQ(metric.contrast, -1);
    image.SetImageType(kIsoMaskedImage);
    EXPECT_ERROR(std::invalid_argument, "needs to be specified for ISO type 7", GetQualityMetric(metric, image, {}));
}
