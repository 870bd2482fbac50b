/*
 * Checks the four-byte template header, the writer's packing check and the file functions, largely
 * by writing bytes and reading them back. Headers go through two decoders: CTemplateInfo answers
 * with a validity flag, while CVelnorV2TemplateHeaderReader throws with a specific message and
 * also rejects some headers the first one accepts. The file tests separate two kinds of failure, a
 * false or empty return and a thrown CTemplateIOError.
 */
#include "Support/Testing.h"
#include "Template/TemplateInfo.h"
#include "TemplateIO/TemplateIO.h"
#include "TemplateIO/TemplateIOError.h"
#include "TemplateIO/VelnorV2TemplateHeaderReader.h"
#include "TemplateIO/VelnorV2TemplateWriter.h"

using namespace Velnor::Template;
using namespace Velnor::TemplateIO;

TEST(Header, IsWrittenAndReadBackByBothDecoders)
{
    // Sizes are 4 + 575 bytes per rotation, so 13 rotations give 7479. The first byte for eye type
    // 1 is that of type 0 plus 0x08, and for type 2 plus 0x04.
    const struct
    {
        int rotations;
        int size;
        Bytes kindByEyeType;
    } cases[] = {
        {1, 579, {0x12, 0x1A, 0x16}},  {5, 2879, {0x90, 0x98, 0x94}},  {7, 4029, {0x11, 0x19, 0x15}},
        {9, 5179, {0x91, 0x99, 0x95}}, {13, 7479, {0x92, 0x9A, 0x96}}, {25, 14379, {0x93, 0x9B, 0x97}},
    };
    for (const auto& test : cases)
        for (int eyeType = 0; eyeType < 3; ++eyeType)
        {
            Bytes header(4);
            // Of the two extra bytes only the first reaches the header, as byte 3; the 7 is
            // dropped.
            CVelnorV2TemplateWriter(eyeType, 0, {0x2A, 7}).WriteHeader(header.data(), test.rotations);
            EXPECT_EQ(header, (Bytes{test.kindByEyeType[eyeType], 1, 0, 0x2A}));

            const CTemplateInfo lenient(header.data());
            EXPECT_EQ(std::tuple(lenient.IsValid(), lenient.GetEyeType(), lenient.GetSize(), lenient.GetExtraByte()),
                      std::tuple(true, eyeType, test.size, 0x2A));
            const auto strict = CVelnorV2TemplateHeaderReader(header.data()).GetHeaderInfo();
            EXPECT_EQ(std::tie(strict.eyeType, strict.numRotations, strict.extraBytes),
                      std::tuple(eyeType, test.rotations, Bytes{0x2A}));
        }
}

TEST(Header, TheStrictDecoderRefusesMoreThanTheLenientOne)
{
    // 0x1E carries both eye type bits, 0x08 and 0x04, on top of 0x12, and the last header has a 5
    // in its third byte. Only the strict decoder minds either.
    const struct
    {
        Bytes header;
        bool isValid;
        const char* error;
    } cases[] = {
        {{0x00, 1, 0, 0}, false, "Template is not a Velnor V2 template"},
        {{0x22, 1, 0, 0}, false, "Template is not a Velnor V2 template"},
        {{0x1E, 1, 0, 0}, true, "Invalid eyetype specified"},
        {{0x13, 1, 0, 0}, false, "invalid number of rotations"},
        {{0x12, 2, 0, 0}, false, "invalid master mask"},
        {{0x12, 1, 5, 0}, true, "invalid camera"},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(CTemplateInfo(test.header.data()).IsValid(), test.isValid) << test.error;
        EXPECT_ERROR(CTemplateIOError, test.error, CVelnorV2TemplateHeaderReader(test.header.data()).Read());
    }
}

TEST(Header, ReaderNeedsASource)
{
    const CTemporaryFolder folder;
    const std::pair<std::string, const char*> cases[] = {{"", "Cannot read template from given source"},
                                                         {folder.Name("missing"), "Cannot open file"},
                                                         {folder.Write("short", {0x12, 1}), "Something went wrong"}};
    for (const auto& test : cases)
        EXPECT_ERROR(CTemplateIOError, test.second, CVelnorV2TemplateHeaderReader(test.first).Read());
}

TEST(Writer, RefusesAnotherPackingAndThenWritesNothing)
{
    const std::pair<CPackedTemplate, const char*> cases[] = {{{1, 3, 115}, "Template is not a Velnor V2 template"},
                                                             {{2, 4, 115}, "invalid number of rotations"},
                                                             {{1, 4, 115}, "packed in a different way"}};
    // Starts as zeros, so a nonzero byte stored before the packing was checked would show up.
    Bytes buffer(2000);
    for (const auto& test : cases)
        EXPECT_ERROR(CTemplateIOError, test.second, CVelnorV2TemplateWriter(0, 0, {}).Write(buffer.data(), test.first));
    EXPECT_THAT(buffer, testing::Each(0));
}

TEST(TemplateFile, HoldsExactlyTheTemplate)
{
    const CTemporaryFolder folder;
    const auto name = folder.Name("template");
    const auto bytes = MakeRandomTemplate(0x90, 5, 1);
    ASSERT_TRUE(WriteTemplateFile(bytes.data(), name.c_str()));
    EXPECT_EQ(ReadBytes(name), bytes);
    // The size comes from the header, 2879 bytes for 5 rotations, so what follows in a longer file
    // is ignored.
    const auto read = ReadTemplateFile(folder.Write("longer", Cut(bytes, 3000)).c_str());
    EXPECT_EQ(Bytes(read.get(), read.get() + bytes.size()), bytes);

    // A first byte of 0 makes a template of its header alone. The four bytes are written as they
    // are, but reading gives 0 instead of 0x33 for the last.
    const Bytes empty{0, 0x11, 0x22, 0x33};
    ASSERT_TRUE(WriteTemplateFile(empty.data(), name.c_str()));
    EXPECT_EQ(ReadBytes(name), empty);
    EXPECT_EQ(ReadTemplateFile(name.c_str())[3], 0);
}

TEST(TemplateFile, FailuresAreNeverReportedAsSuccess)
{
    const CTemporaryFolder folder;
    const auto bytes = MakeRandomTemplate(0x12, 1, 1); // small enough to stay in the stream's buffer
    // The write into the buffer succeeds, so the full disk shows only once the stream is flushed,
    // and the stream's state has to be checked after that.
    EXPECT_ERROR(CTemplateIOError, "during writing",
                 WriteTemplateFile(bytes.data(), folder.OnFullDisk("full").c_str()));
    EXPECT_FALSE(WriteTemplateFile(bytes.data(), folder.Name("no/folder").c_str()));
    // An invalid header is refused before a file is created.
    EXPECT_FALSE(WriteTemplateFile(Bytes{0x13, 1, 0, 0}.data(), folder.Name("invalid").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.Name("invalid")));

    // A file too short for a header gives an empty result, while 578 of the 579 bytes that a valid
    // header promises is an error.
    EXPECT_FALSE(ReadTemplateFile(folder.Write("short", Cut(bytes, 3)).c_str()));
    EXPECT_ERROR(CTemplateIOError, "during reading", ReadTemplateFile(folder.Write("cut", Cut(bytes, 578)).c_str()));
}
