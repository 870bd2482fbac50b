#include "Support/TestObjects.h"

#include <algorithm>
#include <cstring>

using namespace Synthetic;

TEST(CInterface, NullPointersAreRefused)
{
    auto picture = MakeNoise(9, 9, 1);
    auto image = ToRecord(picture);
    VEL_Image noPixels{0, 0, 9, 9, nullptr};
    STemplateBuffer buffer;
    VEL_Template* const full = &buffer.record;
    VEL_Template noBytes{};
    VEL_SegResult found{};
    VEL_ComparisonResult result{};
    VEL_QualityMetric metric{};

    VEL_InitImage(nullptr, 0, 0);
    const int codes[] = {
        VEL_ReadImageHeader(nullptr, "a.png"),
        VEL_LoadImage(&noPixels, "a.png"),
        VEL_LoadImage(&image, nullptr),
        VEL_SaveImage(nullptr, "a.png"),
        VEL_VisualiseSegResult(&image, nullptr),
        VEL_InitialiseEnrolTemplate(&noBytes, 0),
        VEL_InitialiseMatchTemplate(nullptr, 0, 6),
        VEL_ReadTemplateSize(nullptr),
        VEL_LoadTemplate(&noBytes, "a"),
        VEL_LoadTemplate(full, nullptr),
        VEL_SaveTemplate(&noBytes, "a"),
        VEL_SaveTemplate(full, nullptr),
        VEL_GetTemplate(&noBytes, &image),
        VEL_GetTemplate(full, &noPixels),
        VEL_GetTemplateSegResult(nullptr, &found, &image),
        VEL_GetTemplateSegResult(full, nullptr, &image),
        VEL_GetTemplateSegResult(full, &found, nullptr),
        VEL_CompareTemplates(nullptr, full, full),
        VEL_CompareTemplates(&result, &noBytes, full),
        VEL_CompareTemplates(&result, full, nullptr),
        VEL_CompareMultiTemplates(nullptr, 0, full, full),
        VEL_CompareMultiTemplates(&result, 1, nullptr, full),
        VEL_CompareMultiTemplates(&result, 1, full, nullptr),
        VEL_CreateIrisImage(&noPixels, &found, 0, &image),
        VEL_CreateIrisImage(&image, nullptr, 0, &image),
        VEL_CreateIrisImage(&image, &found, 0, nullptr),
        VEL_GetQualityMetric(nullptr, &image),
        VEL_GetQualityMetric(&metric, nullptr),
        VEL_ReadImageHeader(&image, nullptr),
    };
    EXPECT_THAT(codes, testing::Each(VEL_ERROR_NULL_POINTER));
    EXPECT_EQ(metric.entropy, -1);
    EXPECT_EQ(image.data, nullptr);
}

TEST(CInterface, AnUnacceptableSizeNeverReachesThePixels)
{
    Bytes pixel(1);
    STemplateBuffer buffer;
    VEL_SegResult found{1, 0, 0, 1, 0, 0, 2, 0};
    VEL_QualityMetric metric{};
    for (const auto& [width, height] : {std::pair(0, 480), {640, -1}, {-640, -480}, {65536, 65537}})
    {
        VEL_Image image{0, 0, width, height, pixel.data()};
        const int codes[] = {VEL_LoadImage(&image, "a.png"), VEL_SaveImage(&image, "a.png"),
                             VEL_VisualiseSegResult(&image, &found), VEL_GetTemplate(&buffer.record, &image),
                             VEL_CreateIrisImage(&image, &found, 0, &image)};
        EXPECT_THAT(codes, testing::Each(VEL_ERROR_IMAGE)) << width << " by " << height;
        EXPECT_EQ(VEL_GetQualityMetric(&metric, &image), VEL_ERROR_FAILED);
    }
}

TEST(CInterface, ImageFilesGiveTheirCodes)
{
    const CTemporaryFolder folder;
    const auto save = [&](const char* name, int width, int height) {
        auto picture = MakeNoise(width, height, 1);
        const auto image = ToRecord(picture);
        EXPECT_EQ(VEL_SaveImage(&image, folder.Name(name).c_str()), VEL_OK);
        return folder.Name(name);
    };
    const auto writeWithoutHeight = [&] {
        auto jpeg = ReadBytes(Fixture("ramp.jpg"));
        const Bytes frame{0xFF, 0xC0};
        const auto at = std::search(jpeg.begin(), jpeg.end(), frame.begin(), frame.end());
        at[5] = at[6] = 0;
        return folder.Write("no-height.jpg", jpeg);
    };
    const struct
    {
        std::string file;
        int width;
        int height;
        int headerCode;
        int loadCode;
    } cases[] = {
        {Fixture("ramp.jp2"), 33, 17, VEL_OK, VEL_OK},
        {Fixture("ramp.png"), 17, 33, VEL_OK, VEL_ERROR_FAILED},
        {Fixture("colour.jpg"), 33, 17, VEL_ERROR_FAILED, VEL_ERROR_IMAGE},
        {Fixture("colour.png"), 33, 17, VEL_ERROR_READ, VEL_ERROR_READ},
        {Fixture("four-components.jp2"), 33, 17, VEL_ERROR_FAILED, VEL_ERROR_IMAGE},
        {Fixture("many-passes.jp2"), 33, 17, VEL_ERROR_READ, VEL_ERROR_READ},
        {writeWithoutHeight(), 33, 17, VEL_ERROR_READ, VEL_ERROR_READ},
        {folder.Write("huge.pgm", ToBytes("P6 2147483647 2147483647 255 ")), 33, 17, VEL_ERROR_READ, VEL_ERROR_READ},
        {Fixture("make"), 33, 17, VEL_ERROR_IMAGE, VEL_ERROR_IMAGE},
        {folder.Write("cut.bmp", Cut(ReadBytes(Fixture("ramp.bmp")), 1200)), 33, 17, VEL_OK, VEL_ERROR_READ},
        {folder.MakeFolder("eyes.png"), 33, 17, VEL_ERROR_READ, VEL_ERROR_READ},
        {save("wide.pgm", 512, 9), 512, 9, VEL_OK, VEL_ERROR_IMAGE},
        {save("normalised.pgm", 512, 72), 512, 72, VEL_ERROR_IMAGE, VEL_ERROR_IMAGE},
    };
    for (const auto& test : cases)
    {
        VEL_Image image;
        VEL_InitImage(&image, 1, 2);
        EXPECT_EQ(VEL_ReadImageHeader(&image, test.file.c_str()), test.headerCode) << test.file;
        EXPECT_EQ(image.width * image.height, test.headerCode == VEL_OK ? test.width * test.height : 0) << test.file;

        auto picture = MakeNoise(test.width, test.height, 1);
        image = ToRecord(picture, 1, 2);
        EXPECT_EQ(VEL_LoadImage(&image, test.file.c_str()), test.loadCode) << test.file;
        EXPECT_EQ(image.imageType, test.loadCode == VEL_OK ? 0 : 2) << test.file;
    }

    auto picture = MakeNoise(9, 9, 1);
    const auto image = ToRecord(picture);
    EXPECT_EQ(VEL_SaveImage(&image, folder.OnFullDisk("full.pgm").c_str()), VEL_ERROR_WRITE);
}

TEST(CInterface, SizesAndHeaders)
{
    EXPECT_EQ(VEL_GetEnrolTemplateSize(), 579);
    EXPECT_EQ(VEL_GetMatchTemplateSize(6), VEL_ERROR_ROTATIONS);
    STemplateBuffer buffer;
    EXPECT_EQ(VEL_InitialiseMatchTemplate(&buffer.record, 0, 0), VEL_ERROR_ROTATIONS);
    EXPECT_EQ(VEL_InitialiseEnrolTemplate(&buffer.record, 7), VEL_OK);
    EXPECT_EQ(Cut(buffer.bytes, 5), (Bytes{0x12, 1, 0, 0, 0x55}));
    EXPECT_STREQ(VEL_GetVersion(), "2.32.0");
    EXPECT_THAT(VEL_GetBuildDate(), testing::MatchesRegex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}"));
}

TEST(CInterface, TemplateFilesAreReadStrictlyAndWhole)
{
    const CTemporaryFolder folder;
    STemplateBuffer buffer;
    const auto before = buffer.bytes;
    const auto bytes = MakeRandomTemplate(0x92, 13, 1);
    auto otherCamera = bytes;
    otherCamera[2] = 1;
    auto noEyeType = bytes;
    noEyeType[0] |= 0x0C;
    // Both ways of saving write such headers as they are.
    const auto saved = [&](const char* name, Bytes content, bool asObject) {
        auto file = folder.Name(name);
        const VEL_Template record{content.data()};
        EXPECT_TRUE(asObject ? VEL::SaveTemplate(VEL::CMatchTemplate(content.data()), file.c_str())
                             : VEL_SaveTemplate(&record, file.c_str()) == VEL_OK)
            << name;
        EXPECT_EQ(ReadBytes(file), content) << name;
        return file;
    };
    for (const auto& name : {folder.Write("cut", Cut(bytes, 1000)), folder.Write("camera", otherCamera),
                             saved("saved camera", otherCamera, false), saved("saved eye bits", noEyeType, true),
                             folder.Write("empty", Bytes(4)), folder.Name("missing")})
    {
        EXPECT_EQ(VEL_LoadTemplate(&buffer.record, name.c_str()), VEL_ERROR_READ) << name;
        EXPECT_EQ(buffer.bytes, before) << name;
    }
    EXPECT_EQ(VEL_ReadTemplateSize(folder.Name("camera").c_str()), VEL_ERROR_READ);

    EXPECT_EQ(VEL_ReadTemplateSize(folder.Write("whole", bytes).c_str()), 7479);
    EXPECT_EQ(VEL_LoadTemplate(&buffer.record, folder.Name("whole").c_str()), VEL_OK);
    EXPECT_EQ(buffer.bytes, bytes);
    EXPECT_EQ(VEL_SaveTemplate(&buffer.record, folder.Name("no/folder").c_str()), VEL_ERROR_FAILED);
    EXPECT_EQ(VEL_SaveTemplate(&buffer.record, folder.OnFullDisk("full").c_str()), VEL_ERROR_WRITE);
}

TEST(CInterface, GivesTheTemplateOfTheObjectInterfaceUnderTheCallersHeader)
{
    auto eye = MakeEye(1, 1);
    VEL::CMatchTemplate match(VEL::kEyeType1, VEL::kRotations5);
    VEL::SSegmentationResult expected;
    ASSERT_TRUE(VEL::GetTemplate(match, expected, ToObject(eye)));
    auto expectedBytes = BytesOf(match);

    STemplateBuffer buffer(5);
    VEL_InitialiseMatchTemplate(&buffer.record, 1, 5);
    buffer.bytes[3] = expectedBytes[3] = 42;
    VEL_SegResult found;
    std::memset(&found, 0x55, sizeof found);
    const auto image = ToRecord(eye, 0, 9); // an unknown type is a whole eye
    ASSERT_EQ(VEL_GetTemplateSegResult(&buffer.record, &found, &image), VEL_OK);
    EXPECT_EQ(buffer.bytes, expectedBytes);
    EXPECT_EQ(std::tie(found.pupilX, found.pupilY, found.pupilRadius, found.irisX, found.irisY, found.irisRadius),
              std::tie(expected.pupilX, expected.pupilY, expected.pupilRadius, expected.irisX, expected.irisY,
                       expected.irisRadius));
    EXPECT_EQ(found.irisAreaPercentage, expected.irisAreaPercentage);
    const auto* const raw = reinterpret_cast<const unsigned char*>(&found);
    EXPECT_EQ((Bytes{raw[0], raw[1], raw[31]}), (Bytes{1, 0x55, 0x55})) << "the gaps are never written";
}

TEST(CInterface, FailedRequestsGiveTheirCodesAndLeaveTheBuffer)
{
    const struct
    {
        int width;
        int height;
        int device;
        int type;
        int templateCode;
        int irisCode;
    } cases[] = {
        {64, 48, 0, 0, VEL_ERROR_SEGMENTATION, VEL_ERROR_SEGMENTATION},
        {64, 48, 1, 0, VEL_ERROR_IMAGE, VEL_ERROR_FAILED},
        {64, 48, 2, 1, VEL_ERROR_IMAGE, VEL_ERROR_FAILED},
        {64, 48, 2, 3, VEL_ERROR_SEGMENTATION, VEL_ERROR_IMAGE},
        {512, 72, 0, 0, VEL_ERROR_IMAGE, VEL_ERROR_SEGMENTATION},
    };
    STemplateBuffer buffer;
    const auto before = buffer.bytes;
    for (const auto& test : cases)
    {
        auto picture = MakeNoise(test.width, test.height, 1, 100, 110);
        auto image = ToRecord(picture, test.device, test.type);
        VEL_SegResult found{1, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(VEL_GetTemplateSegResult(&buffer.record, &found, &image), test.templateCode) << &test - cases;
        EXPECT_EQ(std::tuple(found.found, found.irisRadius, found.irisAreaPercentage), std::tuple(0, -1, -1));
        EXPECT_EQ(VEL_VisualiseSegResult(&image, &found), VEL_ERROR_IMAGE);
        EXPECT_EQ(VEL_CreateIrisImage(&image, &found, 0, &image), test.irisCode) << &test - cases;
        EXPECT_EQ(buffer.bytes, before);
    }

    auto glared = MakeGlaredEye();
    const auto glaredImage = ToRecord(glared);
    EXPECT_EQ(VEL_GetTemplate(&buffer.record, &glaredImage), VEL_ERROR_FAILED) << "an eye without a usable cell";
    EXPECT_EQ(buffer.bytes, before);

    auto eye = MakeEye(1, 1);
    const auto image = ToRecord(eye);
    buffer.bytes[0] = 0;
    EXPECT_EQ(VEL_GetTemplate(&buffer.record, &image), VEL_ERROR_FAILED);
}

TEST(CInterface, ASearchGoesOnPastBadTemplates)
{
    auto bytes = MakeRandomTemplate(0x12, 1, 1);
    Bytes empty(4);
    const VEL_Template gallery[] = {{empty.data()}, {nullptr}, {bytes.data()}};
    VEL_ComparisonResult results[3] = {};
    EXPECT_EQ(VEL_CompareMultiTemplates(results, 3, gallery, &gallery[2]), VEL_ERROR_FAILED);
    EXPECT_EQ((std::array{results[0].score, results[1].score, results[2].score}), (std::array{1.0, 1.0, 0.0}));
    EXPECT_EQ(VEL_CompareTemplates(&results[2], &gallery[0], &gallery[2]), VEL_ERROR_FAILED);
    EXPECT_EQ(results[2].maskedPercentage, 100);
    for (const int n : {0, -1})
        EXPECT_EQ(VEL_CompareMultiTemplates(results, n, gallery, gallery), VEL_OK);
}

TEST(CInterface, AnIrisImageMayOverwriteItsInputAndIsDescribedInItsCoordinates)
{
    auto eye = Render({});
    VEL::CImage expected;
    VEL::SSegmentationResult unused;
    ASSERT_TRUE(CreateIrisImage(expected, unused, VEL::ISO::kCroppedAndMasked, ToObject(eye, VEL::kKV3TCamera)));

    auto image = ToRecord(eye, 1);
    VEL_SegResult found{};
    EXPECT_EQ(VEL_CreateIrisImage(&image, &found, 2, &image), VEL_ERROR_IMAGE);
    ASSERT_EQ(VEL_CreateIrisImage(&image, &found, 1, &image), VEL_OK);
    EXPECT_EQ(std::tuple(image.captureDevice, image.imageType, image.width), std::tuple(1, 3, expected.GetWidth()));
    EXPECT_EQ(Cut(eye.pixels, static_cast<std::size_t>(image.width) * image.height), BytesOf(expected));
    EXPECT_NEAR(found.irisX, 320, 3);
    EXPECT_GT(found.irisAreaPercentage, 90);
}
