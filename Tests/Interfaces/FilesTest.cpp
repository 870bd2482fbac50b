// Files and drawing through the object interface.

#include "Support/TestObjects.h"

#include <climits>

using namespace VEL;
using Synthetic::MakeNoise;

TEST(ImageFiles, LoadWhatWasSavedAsAPlainEyeImage)
{
    const CTemporaryFolder folder;
    const auto name = folder.Name("eye.png");
    const auto picture = MakeNoise(512, 20, 1);
    ASSERT_TRUE(SaveImage(CImageView(picture.pixels.data(), 512, 20), name.c_str()));

    auto image = ToObject(picture, kKV3TCamera);
    ASSERT_TRUE(LoadImage(image, name.c_str()));
    EXPECT_EQ(BytesOf(image), picture.pixels);
    EXPECT_EQ(image.GetCaptureDevice(), kAnyCamera);
}

TEST(ImageFiles, AFailedLoadLeavesTheImageEmpty)
{
    const CTemporaryFolder folder;
    const auto normalised = folder.Name("normalised.bmp");
    ASSERT_TRUE(SaveImage(ToObject(MakeNoise(512, 72, 1)), normalised.c_str()));
    const auto cut = folder.Write("cut.png", Cut(ReadBytes(Fixture("ramp.png")), 60));
    const auto colour = Fixture("colour.jpg");
    const auto folderOfEyes = folder.MakeFolder("eyes.png");

    for (const char* name :
         {normalised.c_str(), cut.c_str(), colour.c_str(), folderOfEyes.c_str(), static_cast<const char*>(nullptr)})
    {
        auto image = ToObject(MakeNoise(9, 9, 1));
        EXPECT_FALSE(LoadImage(image, name));
        EXPECT_FALSE(image.IsValid());
    }
    auto image = ToObject(MakeNoise(9, 9, 1));
    EXPECT_ERROR(std::invalid_argument, "File is either of unknown type or does not exist", LoadImage(image, "no.png"));
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(ImageFiles, AFailedSaveIsReported)
{
    const CTemporaryFolder folder;
    const auto image = ToObject(MakeNoise(9, 9, 1));
    EXPECT_FALSE(SaveImage(image, folder.OnFullDisk("full.png").c_str()));
    EXPECT_FALSE(SaveImage(image, folder.Name("eye.tif").c_str()));
    EXPECT_FALSE(SaveImage(image, nullptr));
    EXPECT_ERROR(std::invalid_argument, "Cannot save image", SaveImage(CImage(), folder.Name("eye.png").c_str()));
}

TEST(TemplateFiles, CarryTheKindAndAFailureChangesNothing)
{
    const CTemporaryFolder folder;
    const auto name = folder.Name("match");
    const auto bytes = MakeRandomTemplate(0x94, 5, 1);
    ASSERT_TRUE(SaveTemplate(CMatchTemplate(bytes.data()), name.c_str()));
    CMatchTemplate match;
    ASSERT_TRUE(LoadTemplate(match, name.c_str()));
    EXPECT_EQ(std::pair(match.GetEyeType(), match.GetRotations()), std::pair(kEyeType2, kRotations5));

    auto lenient = MakeRandomTemplate(0x9C, 5, 3); // the eye bits 0x0C
    lenient[2] = 5;                                // a camera
    ASSERT_TRUE(SaveTemplate(CMatchTemplate(lenient.data()), folder.Name("lenient").c_str()));
    CMatchTemplate loaded;
    ASSERT_TRUE(LoadTemplate(loaded, folder.Name("lenient").c_str()));
    EXPECT_EQ(std::pair(BytesOf(loaded), loaded.GetEyeType()), std::pair(lenient, kEyeType0));

    EXPECT_FALSE(LoadTemplate(match, folder.Write("cut", Cut(MakeRandomTemplate(0x92, 13, 2), 1000)).c_str()));
    EXPECT_FALSE(LoadTemplate(match, folder.Write("empty", Bytes(4)).c_str()));
    EXPECT_FALSE(LoadTemplate(match, nullptr));
    EXPECT_EQ(BytesOf(match), bytes);

    CEnrolTemplate enrol;
    EXPECT_ERROR(std::invalid_argument, "Template is not a valid enrol template", LoadTemplate(enrol, name.c_str()));
    EXPECT_ERROR(std::invalid_argument, "Can't save template", SaveTemplate(enrol, name.c_str()));
    EXPECT_FALSE(SaveTemplate(match, folder.OnFullDisk("full").c_str()));
    EXPECT_FALSE(SaveTemplate(match, nullptr));
}

TEST(Drawing, PaintsOnlyTheFoundCirclesInsideTheImage)
{
    Bytes pixels(16);
    CImageView view(pixels.data(), 4, 4);
    EXPECT_TRUE(VisualiseSegmentation(view, {true, false, INT_MAX, INT_MIN, INT_MAX, 1, 1, 1}));
    EXPECT_THAT(pixels, testing::Each(0));

    EXPECT_TRUE(VisualiseSegmentation(view, {false, true, 1, 1, 1, 0, 0, 3}));
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 0, 0, 0}));
    CImage empty;
    EXPECT_ERROR(std::invalid_argument, "Cannot draw on image", VisualiseSegmentation(empty, {}));
}
