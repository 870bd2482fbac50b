// From an eye image to a template, through the object interface.

#include "Segmentation/Normalisation/NormImageFilter.h"
#include "Segmentation/Reflection/VelnorSegmenter.h"
#include "SegmentationRun.h"
#include "Support/TestObjects.h"
#include "Template/TemplateGenerator.h"
#include "TemplateIO/VelnorV2TemplateWriter.h"

#include <climits>

using namespace VEL;
using namespace Synthetic;

namespace
{

void ExpectCirclesOf(const SSegmentationResult& result, const SCapture& capture, double scale)
{
    ASSERT_TRUE(result.pupilFound && result.irisFound);
    const std::vector<double> found{result.pupilX / scale, result.pupilY / scale, result.pupilRadius / scale,
                                    result.irisX / scale,  result.irisY / scale,  result.irisRadius / scale};
    EXPECT_THAT(found, testing::Pointwise(testing::DoubleNear(4), {capture.x, capture.y, capture.pupilRadius, capture.x,
                                                                   capture.y, capture.irisRadius}));
    EXPECT_GT(result.irisAreaPercentage, 80);
    EXPECT_LE(result.irisAreaPercentage, 100);
}

std::uint32_t Hash(const Bytes& bytes)
{
    // This is FNV-1a: the byte goes in before the multiplication, and the product wraps modulo
    // 2^32, as unsigned arithmetic guarantees. Another order or width would change the values
    // stored in TemplatesNeverChange.
    std::uint32_t hash = 2166136261U;
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619U;
    return hash;
}

/// The template that the steps of the KV3T road give with just one of its two pupil methods.
CMatchTemplate MakeTemplateByMethod(SPicture eye, const VelnorSegmenter::Point& start, int method)
{
    using namespace Velnor;
    const VelnorImage record{640, 480, eye.pixels.data()};
    const VelnorSegmenter segmenter;
    VelnorSegmenter::Circle rough;
    segmenter.FindPupil(rough, &record, 0, start, method);
    Utils::CFourierRep<double> boundary;
    VelnorSegmenter::Contour pupil;
    segmenter.RefinePupil(boundary, pupil, &record, 0, rough);
    std::list<PairStats> pairs;
    // Without an iris the list may be empty, and front() below would be undefined. The empty
    // template is returned instead.
    if (!segmenter.FindIris(&record, 0, {{Utils::CCircle<double>(pupil), pupil}}, pairs))
        return {};

    GreyImage normalised;
    Segmentation::CNormImageFilter(pupil, pairs.front().iris_.contour_, true).Apply(normalised, Image::ViewOf(record));
    // Four header bytes and 13 rotations of 575 bytes: 4 + 13 * 575 = 7479. The size must agree
    // with the 13 offsets asked for below.
    Bytes bytes(7479);
    TemplateIO::CVelnorV2TemplateWriter(0, 0, {}).Write(
        bytes.data(), Template::GenerateTemplate(normalised, Template::GetRotationOffsets(13)));
    return CMatchTemplate(bytes.data());
}

/// 640 by 480: a plain eye at the right, with an uneven highlight in its pupil, and decoys at the left that a search
/// tries first. A dark disc is darker than the pupil; a highlight in a small dark disc is evener than the eye's. None
/// has an iris around it.
SPicture MakeEyeBehindDecoys(int numDecoys, bool highlights)
{
    SPicture picture{640, 480, Bytes(640 * 480)};
    const auto isWithin = [](int x, int y, int centreX, int centreY, int radius) {
        return std::hypot(x - centreX, y - centreY) <= radius;
    };
    // The decoys are tested first, but none reaches the eye: 21 dark discs fill three columns and
    // seven rows and end at x = 172 and y = 400, while the iris begins at x = 380. Their pitch of
    // 56 exceeds their diameter of 48, so the discs stay apart.
    const auto levelAt = [&](int x, int y) {
        for (int decoy = 0; decoy < numDecoys; ++decoy)
            if (highlights && isWithin(x, y, 30 + 40 * (decoy % 4), 30 + 40 * (decoy / 4), 9))
                return isWithin(x, y, 30 + 40 * (decoy % 4), 30 + 40 * (decoy / 4), 5) ? 255 : 30;
            else if (!highlights && isWithin(x, y, 36 + 56 * (decoy % 3), 40 + 56 * (decoy / 3), 24))
                return 2;
        // The order runs from the inside out: highlight, pupil, iris, surroundings. Testing a
        // larger disc first would hide the smaller ones within it.
        if (isWithin(x, y, 486, 234, 7))
            return isWithin(x, y, 486, 234, 2) ? 220 : 255;
        return isWithin(x, y, 480, 240, 30) ? 30 : isWithin(x, y, 480, 240, 100) ? 100 : 200;
    };
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = static_cast<unsigned char>(levelAt(x, y));
    return picture;
}

} // namespace

TEST(Recognition, EveryRoadFindsTheCirclesAndTellsEyesApart)
{
    const std::pair<ECaptureDevice, double> roads[] = {{kAnyCamera, 1.0}, {kAnyCamera, 1.6}, {kKV3TCamera, 1.0}};
    constexpr int kNumEyes = 4;
    CEnrolTemplateContainer gallery;
    for (int identity = 0; identity < kNumEyes; ++identity)
        gallery.push_back(TemplateOf<CEnrolTemplate>(ToObject(MakeEye(identity, 0))));

    // The count runs on across roads and eyes, from 1 to 12, so no probe repeats capture 0, from
    // which the gallery was made.
    unsigned number = 0;
    for (const auto& [device, scale] : roads)
        for (int identity = 0; identity < kNumEyes; ++identity)
        {
            SCOPED_TRACE(testing::Message() << "eye " << identity << ", device " << device << ", scale " << scale);
            const auto capture = MakeCapture(identity, ++number);
            CMatchTemplate match;
            SSegmentationResult result;
            ASSERT_TRUE(GetTemplate(match, result, ToObject(Render(capture, scale), device)));
            ExpectCirclesOf(result, capture, scale);

            CComparisonResultContainer results;
            ASSERT_TRUE(CompareTemplates(results, gallery, match));
            for (int other = 0; other < kNumEyes; ++other)
                EXPECT_TRUE(other == identity ? results[other].score < kSameEyeScore
                                              : results[other].score > kOtherEyeScore)
                    << "against " << other << ": " << results[other].score;
        }
}

TEST(Recognition, EachPupilMethodOfTheKV3TRoadMatchesTheOrdinaryRoad)
{
    for (unsigned identity = 0; identity < 3; ++identity)
        for (const int method : {VelnorSegmenter::kByThreshold, VelnorSegmenter::kByProfile})
        {
            const auto capture = MakeCapture(identity, 1);
            const auto eye = Render(capture);
            // The KV3T search begins at a reflection, so the known position of the rendered one,
            // cut to whole pixels, stands in for the search for it. Each pupil method can then be
            // run alone.
            const auto start =
                Velnor::Utils::TruncatePoint({capture.x + capture.reflectionX, capture.y + capture.reflectionY});
            SComparisonResult result;
            CompareTemplates(result, TemplateOf<CEnrolTemplate>(ToObject(eye)),
                             MakeTemplateByMethod(eye, start, method));
            EXPECT_LT(result.score, kSameEyeScore) << "eye " << identity << ", method " << method;
        }
}

// If this fails, stored templates no longer mean what they did. Find the arithmetic that changed; do not change this.
TEST(Recognition, TemplatesNeverChange)
{
    const auto eye = MakeEye(5, 2);
    const auto hashOf = [](const CImage& image) { return Hash(BytesOf(TemplateOf<CMatchTemplate>(image))); };
    // The input is checked first, with an ASSERT, so a change in the generator is not taken for a
    // change in the template code.
    ASSERT_EQ(Hash(eye.pixels), 3350240820U) << "the synthetic eye itself has changed";
    EXPECT_EQ(hashOf(ToObject(eye)), 3936824126U);
    EXPECT_EQ(hashOf(ToObject(eye, kKV3TCamera)), 1233865646U);
    EXPECT_EQ(hashOf(ToObject(Render(MakeCapture(5, 2), 1.5))), 3923169810U);

    CImage masked;
    SSegmentationResult result;
    ASSERT_TRUE(ISO::CreateIrisImage(masked, result, ISO::kCroppedAndMasked, ToObject(eye)));
    // Setting a type drops any segmentation that the image remembers, so this template has to come
    // from the masked pixels themselves.
    masked.SetImageType(kIsoMaskedImage);
    EXPECT_EQ(hashOf(masked), 3628288263U);
}

TEST(Recognition, AllFormsGiveTheSameBits)
{
    const auto eye = MakeEye(1, 1);
    const auto expected = BytesOf(TemplateOf<CMatchTemplate>(ToObject(eye)));
    // Each call makes a new view, so the second request cannot reuse a segmentation remembered by
    // the first.
    const auto view = [&] { return CImageView(eye.pixels.data(), eye.width, eye.height); };
    SSegmentationResult result;
    CMatchTemplate match;
    ASSERT_TRUE(GetTemplate(match, result, view()));
    EXPECT_EQ(BytesOf(match), expected);

    CEnrolTemplate enrol(kEyeType2);
    ASSERT_TRUE(GetTemplate(enrol, view()));
    // An enrol template holds one rotation after its four header bytes, and it must be the middle
    // one of the match template's 13. That is index 6, which starts at byte 4 + 6 * 575 = 3454.
    Bytes middleRotation{0x16, 1, 0, 0};
    std::copy_n(&expected[4 + 6 * 575], 575, std::back_inserter(middleRotation));
    EXPECT_EQ(BytesOf(enrol), middleRotation);
}

TEST(Recognition, ImagesWithoutAnEyeFailAndLeaveTheTemplate)
{
    auto unlit = MakeCapture(1, 1);
    unlit.reflectionRadius = 0;
    const struct
    {
        const char* what;
        SPicture picture;
        ECaptureDevice device;
        EImageType type;
    } cases[] = {
        {"black", MakeNoise(640, 480, 1, 0, 0), kAnyCamera, kEyeImage},
        {"grey", MakeNoise(640, 480, 1, 128, 128), kKV3TCamera, kEyeImage},
        {"noise", MakeNoise(640, 480, 1), kAnyCamera, kOtherEyeImage},
        {"low", MakeNoise(640, 10, 1), kAnyCamera, kEyeImage},
        {"narrow", MakeNoise(2, 479, 1), kAnyCamera, kEyeImage},
        {"long", MakeNoise(5000, 1, 1), kAnyCamera, kEyeImage},
        {"one pixel", MakeNoise(1, 1, 1), kAnyCamera, kIsoMaskedImage},
        {"too large for its type", MakeNoise(641, 480, 1), kKV3TCamera, kIsoCroppedImage},
        {"no reflection", Render(unlit), kKV3TCamera, kEyeImage},
    };
    const auto before = MakeRandomTemplate(0x12, 1, 1);
    for (const auto& test : cases)
    {
        auto image = ToObject(test.picture, test.device);
        image.SetImageType(test.type);
        // The template begins filled and the result as found, so the checks tell a kept template
        // from a cleared one, and a reset result from one never written.
        CEnrolTemplate enrol(before.data());
        SSegmentationResult result{true, true};
        EXPECT_FALSE(GetTemplate(enrol, result, image)) << test.what;
        EXPECT_FALSE(result.pupilFound) << test.what;
        EXPECT_EQ(BytesOf(enrol), before) << test.what;
    }
}

// The KV3T road starts from 16 reflections at most. Past that, a search ends as if it had found nothing more: the eye
// is as good as not there. A request searches the iris about 36 pupils, and a stage 27: 21 dark discs, which cost more
// than 8 failed searches, still leave the eye its template.
TEST(Recognition, SearchesFromAFewPupilsAndReflectionsOnly)
{
    // The eye's own highlight counts towards the limit: 15 decoys and the eye make 16, which is
    // still within it, while 16 decoys make the eye the 17th.
    const struct
    {
        int numDecoys;
        bool highlights;
        ECaptureDevice device;
        bool found;
    } cases[] = {
        {21, false, kAnyCamera, true},
        {15, true, kKV3TCamera, true},
        {16, true, kKV3TCamera, false},
    };
    for (const auto& test : cases)
    {
        CEnrolTemplate enrol;
        SSegmentationResult result;
        EXPECT_EQ(
            GetTemplate(enrol, result, ToObject(MakeEyeBehindDecoys(test.numDecoys, test.highlights), test.device)),
            test.found)
            << test.numDecoys << " decoys, device " << test.device;
        // Success alone could come from a decoy. The decoys end at x = 172 or before, so a centre
        // near 480 proves that the eye was found.
        if (test.found)
        {
            EXPECT_NEAR(result.irisX, 480, 3) << test.numDecoys << " decoys, device " << test.device;
        }
    }
}

TEST(Recognition, AnEyeWithoutAUsableCellFailsAndLeavesTheTemplate)
{
    // The glare spoils the cells but not the circles: the segmentation succeeds and the failure
    // comes later, when the template is made. So the result reports both circles although the
    // request returns false.
    const auto image = ToObject(MakeGlaredEye());
    const auto before = MakeRandomTemplate(0x92, 13, 1);
    CMatchTemplate match(before.data());
    SSegmentationResult result;
    EXPECT_FALSE(GetTemplate(match, result, image));
    EXPECT_TRUE(result.pupilFound && result.irisFound);
    EXPECT_FALSE(GetTemplate(match, image)); // from the segmentation that the image remembers
    EXPECT_EQ(BytesOf(match), before);

    CEnrolTemplate enrol;
    EXPECT_FALSE(GetTemplate(enrol, image));
    EXPECT_FALSE(enrol.IsValid());
}

TEST(Recognition, WrongArgumentsRaise)
{
    const Bytes pixels(512 * 72);
    const auto request = [](const auto& image) {
        CEnrolTemplate enrol;
        GetTemplate(enrol, image);
    };
    // Two of these sizes would pass a check of the area alone: -9 * -9 is 81, and 65536 * 65537
    // wraps to 65536 in 32 bits.
    for (const auto& view : {CImageView(nullptr, 640, 480), CImageView(pixels.data(), 0, 9),
                             CImageView(pixels.data(), -9, -9), CImageView(pixels.data(), 65536, 65537)})
        EXPECT_ERROR(std::invalid_argument, "input image has no valid data.", request(view));
    EXPECT_ERROR(std::invalid_argument, "Invalid image size", request(CImage(pixels.data(), 512, 72)));
    // Compare the case "too large for its type" above: with the type kIsoCroppedImage, a KV3T
    // image of this size fails with false instead of raising.
    EXPECT_ERROR(std::invalid_argument, "All KV3T images must have size 640 x 480.",
                 request(ToObject(MakeNoise(641, 480, 1), kKV3TCamera)));
    EXPECT_ERROR(std::invalid_argument, "Invalid ROI", VELImpl::CreateStandardSegmenter({10, 10, 10, 50}, 640, 480));
}

TEST(Recognition, OnlyTheFormsWithAResultRefuseEveryImage512Wide)
{
    const auto image = ToObject(Render({}, 0.8));
    ASSERT_EQ(image.GetWidth(), 512);
    CEnrolTemplate enrol;
    // The 7 is a marker. It survives because this refusal leaves the result alone, unlike the
    // failures that clear pupilFound.
    SSegmentationResult result{false, false, 7};
    EXPECT_FALSE(GetTemplate(enrol, result, image));
    EXPECT_EQ(result.pupilX, 7);
    EXPECT_TRUE(GetTemplate(enrol, image));
}

TEST(ImageObjects, RememberTheirSegmentationUntilTypeOrDeviceIsSet)
{
    auto eye = MakeEye(1, 1);
    CImageView view(eye.pixels.data(), eye.width, eye.height);
    CEnrolTemplate enrol;
    ASSERT_TRUE(GetTemplate(enrol, view));

    // No search would find an eye in these pixels.
    const auto noise = MakeNoise(640, 480, 1, 50, 200).pixels;
    // The view borrows these bytes, so it now shows noise. A later success can come only from the
    // remembered segmentation.
    std::copy(noise.begin(), noise.end(), eye.pixels.begin());
    CImageView copy = view;
    EXPECT_THROW(copy.SetImageType(static_cast<EImageType>(4)), std::invalid_argument);
    EXPECT_THROW(copy.SetCaptureDevice(static_cast<ECaptureDevice>(-1)), std::invalid_argument);
    EXPECT_TRUE(GetTemplate(enrol, copy));

    // Setting the type resets the copy alone: the view keeps its own memory until its device is
    // set.
    copy.SetImageType(kEyeImage);
    EXPECT_FALSE(GetTemplate(enrol, copy));
    EXPECT_TRUE(GetTemplate(enrol, view));
    view.SetCaptureDevice(kAnyCamera);
    EXPECT_FALSE(GetTemplate(enrol, view));
}

TEST(ImageObjects, OwnACopyOrAreNotValid)
{
    Bytes pixels{1, 2, 3, 4, 5, 6};
    CImage image(pixels.data(), 3, 2);
    image.SetImageType(kIsoCroppedImage);
    pixels[0] = 9;
    // The reference makes the object its own source. An assignment that freed the old pixels
    // before copying would lose them here.
    const auto& itself = image;
    image = itself;
    EXPECT_EQ(BytesOf(CImage(image)), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CImage(image).GetImageType(), kIsoCroppedImage);
    EXPECT_ERROR(std::invalid_argument, "Destination pointer is NULL", image.GetData(nullptr));

    // A negative size must be refused by itself, since -3 * -2 gives a plausible 6. The last size,
    // INT_MAX by 2, has an area that overflows int.
    for (const auto& empty : {CImage(nullptr, 3, 2), CImage(pixels.data(), 0, 10), CImage(pixels.data(), -3, -2),
                              CImage(pixels.data(), INT_MAX, 2)})
    {
        image = empty;
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetHeight(), empty.GetHeight());
        EXPECT_ERROR(std::invalid_argument, "image is not valid", image.GetData(pixels.data()));
    }
}
