/*
 * Holds three template comparison functions to the exact result of a slow reference that reads
 * templates one bit at a time. A template here is a 4-byte header followed by 575 bytes per
 * rotation, split into five planes of 115 bytes, the last of which masks cells. The tests build
 * random templates, copy planes between them to steer the score, and hand them to one helper that
 * runs the reference and each function the CPU can execute.
 */
#include "Support/Testing.h"
#include "Template/BitCount.h"
#include "Template/TemplateError.h"
#include "Template/TemplateMatcher.h"

using namespace Velnor::Template;
using VEL::SComparisonResult;

namespace
{

constexpr unsigned char kOneRotation = 0x12;
constexpr unsigned char kFiveRotations = 0x90;
constexpr unsigned char kThirteenRotations = 0x92;

int CountRotations(const Bytes& bytes)
{
    // Integer division drops the header: 7479 / 575 is 13.
    return static_cast<int>(bytes.size() / 575);
}

unsigned char* GetPlane(Bytes& bytes, int rotation, int plane)
{
    return &bytes[4 + 575 * rotation + 115 * plane];
}

struct SDistances
{
    double cells = 0;
    double planes[4] = {};
};

SDistances CountBitByBit(Bytes& probe, Bytes& gallery, int rotation)
{
    SDistances counts;
    for (int cell = 0; cell < 920; ++cell)
    {
        const auto bit = [&](Bytes& bytes, int index, int plane) {
            // Bits count from the lowest of each byte, so cell 10 is bit 2 of byte 1.
            return (GetPlane(bytes, index, plane)[cell / 8] >> (cell % 8)) & 1;
        };
        // Only the middle rotation of the probe is used, 6 of 13 or 0 of 1, and a cell counts only
        // if both masks have it set.
        if (bit(probe, CountRotations(probe) / 2, 4) == 0 || bit(gallery, rotation, 4) == 0)
            continue;
        ++counts.cells;
        for (int plane = 0; plane < 4; ++plane)
            counts.planes[plane] += bit(probe, CountRotations(probe) / 2, plane) ^ bit(gallery, rotation, plane);
    }
    return counts;
}

SComparisonResult CompareSlowly(Bytes probe, Bytes gallery)
{
    // The template with fewer rotations becomes the probe, so the argument order matters only
    // between equal sizes.
    if (probe.size() > gallery.size())
        probe.swap(gallery);
    std::vector<SDistances> all(CountRotations(gallery));
    for (int rotation = 0; rotation < CountRotations(gallery); ++rotation)
        all[rotation] = CountBitByBit(probe, gallery, rotation);

    auto chosen = all[0];
    double bestRatio = 1;
    // Without common cells the ratio is 0 / 0, a NaN that compares false, so such a rotation
    // cannot replace the first one.
    for (const auto& counts : all)
        if (counts.planes[2] / counts.cells < bestRatio)
        {
            bestRatio = counts.planes[2] / counts.cells;
            chosen = counts;
        }
    const double* h = chosen.planes;
    double v = chosen.cells;
    double score = h[0] * h[1] * h[2] * h[3] / (v * v * v * v) * 8;

    if (score < 0.25)
    {
        score = 1;
        // Close scores get a second search, by the full product over every rotation. Results are
        // compared for equality, so regrouping the factors could break the tests in the last bit.
        for (const auto& [cells, p] : all)
            if (const double candidate = (p[1] / cells) * (p[0] / cells) * (p[2] / cells) * (p[3] / cells) * 8;
                candidate < score)
            {
                score = candidate;
                v = cells;
            }
    }
    return v > 0 ? SComparisonResult{true, (920 - v) * 100 / 920, score} : SComparisonResult();
}

/// Makes the first bytes of some planes of a gallery rotation equal to those of an enrol template.
void MakeAlike(Bytes& gallery, int rotation, Bytes& enrol, const std::vector<int>& planes, int numBytes)
{
    for (const int plane : planes)
        std::copy_n(GetPlane(enrol, 0, plane), numBytes, GetPlane(gallery, rotation, plane));
}

SComparisonResult ExpectAllPathsAgree(const Bytes& a, const Bytes& b)
{
    const auto expected = CompareSlowly(a, b);
    for (const auto compare : {CompareTemplateData, CompareWithTable, CompareWithInstruction})
    {
        if (compare == CompareWithInstruction && !g_cpuHasPopcnt)
            continue;
        // Prefilled with values that a refused pair must reset to the default result.
        SComparisonResult result{true, 7, 7};
        EXPECT_EQ(compare(a.data(), b.data(), result), expected.valid);
        EXPECT_EQ(std::tie(result.valid, result.maskedPercentage, result.score),
                  std::tie(expected.valid, expected.maskedPercentage, expected.score));
    }
    return expected;
}

} // namespace

TEST(Matcher, EqualsABitByBitComparison)
{
    for (unsigned seed = 0; seed < 60; ++seed)
    {
        auto enrol = MakeRandomTemplate(kOneRotation, 1, seed);
        auto match = MakeRandomTemplate(kThirteenRotations, 13, seed + 100);
        MakeAlike(match, static_cast<int>(seed % 13), enrol, {0, 1, 2, 3}, static_cast<int>(seed)); // ever closer
        ExpectAllPathsAgree(enrol, match);
        ExpectAllPathsAgree(match, enrol);
        ExpectAllPathsAgree(match, MakeRandomTemplate(kThirteenRotations, 13, seed + 200));
        ExpectAllPathsAgree(match, MakeRandomTemplate(kFiveRotations, 5, seed + 300));
    }
}

TEST(Matcher, SearchesAllPlanesOnlyIfTheGuidePlaneLeadsToACloseScore)
{
    auto enrol = MakeRandomTemplate(kOneRotation, 1, 1);
    auto match = MakeRandomTemplate(kFiveRotations, 5, 2);
    MakeAlike(match, 1, enrol, {0}, 115); // would score 0
    MakeAlike(match, 3, enrol, {2}, 25);
    // With 25 of 115 guide bytes alike, random bits score about 0.39 * 0.5 * 0.5 * 0.5 * 8 = 0.39,
    // too high for the second search, so rotation 1 stays unseen. With 90 alike the score falls to
    // about 0.11 and the search finds it.
    EXPECT_GT(ExpectAllPathsAgree(enrol, match).score, 0.25);
    MakeAlike(match, 3, enrol, {2}, 90);
    EXPECT_EQ(ExpectAllPathsAgree(enrol, match).score, 0.0);
}

TEST(Matcher, ReportsScoresAboveOneAndPairsWithoutCommonCells)
{
    auto enrol = MakeRandomTemplate(kOneRotation, 1, 1);
    auto opposite = enrol;
    // Flipping planes 0 to 3 but not the mask makes each ratio 1, hence 1 * 8 = 8.
    std::for_each(GetPlane(opposite, 0, 0), GetPlane(opposite, 0, 4), [](unsigned char& byte) { byte ^= 0xFF; });
    EXPECT_EQ(ExpectAllPathsAgree(enrol, opposite).score, 8.0);

    std::fill_n(GetPlane(opposite, 0, 4), 115, 0);
    EXPECT_FALSE(ExpectAllPathsAgree(enrol, opposite).valid);
}

TEST(Matcher, ReadsOnlyTheHeaderOfWhatHasNoRotationCount)
{
    const auto enrol = MakeRandomTemplate(kOneRotation, 1, 1);
    SComparisonResult result;
    // These headers are just four bytes long, so going on to the planes would read past their end.
    for (const auto& header : {Bytes{0, 0, 0, 0}, Bytes{0x13, 1, 0, 0}})
    {
        EXPECT_FALSE(CompareTemplateData(enrol.data(), header.data(), result));
        EXPECT_FALSE(CompareTemplateData(header.data(), enrol.data(), result));
    }
    EXPECT_ERROR(CTemplateError, "Got NULL pointer", CompareTemplateData(enrol.data(), nullptr, result));
}
