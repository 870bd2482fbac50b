/*
 * Checks the template generator against a slow reference that follows the definition pixel by
 * pixel. SPatch computes four cosine sums and the usability of one patch, and ComputeRotation
 * compares neighbouring patches and packs the outcome into the 575 bytes of one rotation. The
 * other tests cover the master mask, the rotation offsets and the images that are refused.
 */
#include "Support/TestImages.h"
#include "Template/TemplateError.h"
#include "Template/TemplateGenerator.h"
#include "Template/VelnorV2MasterMask.h"

#include <numeric>

using namespace Velnor;
using namespace Velnor::Template;
using ::testing::ElementsAre;

namespace
{

/// One patch, straight from the definition.
struct SPatch
{
    SPatch(const GreyImage& image, int offset, int strip, int patch)
    {
        constexpr double kColumnWeights[] = {0.1883, 0.6113, 0.9505, 1, 1, 1, 1, 1, 1, 0.9505, 0.6113, 0.1883};
        constexpr double kRowWeights[] = {0.03636765541778068, 0.09520852192585419, 0.1052609418749079,
                                          0.1052609418749079};
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 12; ++column)
            {
                // The patch moves one column to the left with each row, and the shift runs on from
                // strip to strip: from 135 in the first row of strip 0 down to 0 in the last row
                // of strip 16.
                const int slant = 135 - (8 * strip + row);
                // The image wraps round in x. Adding 512 keeps the column positive: 0 - 12 + 512
                // gives column 500. Strips start 4 rows apart but are 8 high, so they overlap by
                // half, and strip 16 ends at row 71, the last.
                const int pixel = image((6 * patch + column + slant - offset + 512) % 512, 4 * strip + row);
                // A single 0 among the 96 pixels makes the whole patch unusable.
                isUsable = isUsable && pixel != 0;
                // The row weights are symmetric and only half of them are stored: row 5 takes the
                // weight of row 2.
                for (int k = 0; k < 4; ++k)
                    dct[k] += pixel * kColumnWeights[column] * kRowWeights[std::min(row, 7 - row)] *
                              std::cos(Utils::kPi * (2 * row + 1) * k / 16);
            }
    }

    double dct[4] = {};
    bool isUsable = true;
};

Bytes ComputeRotation(const GreyImage& image, int offset)
{
    const CVelnorV2MasterMask<SCStorageOrder> masterMask;
    // Five planes of 115 bytes, with one bit for each of the 920 selected cells.
    Bytes bytes(575);
    int cell = 0;
    for (int strip = 0; strip < 17; ++strip)
        for (int column = 0; column < 86; ++column)
        {
            if (!masterMask.At(strip, column))
                continue;
            const SPatch left(image, offset, strip, column);
            const SPatch right(image, offset, strip, column + 1);
            // Planes 0 to 3 tell whether the left patch has the greater sum, so a tie gives 0.
            // Plane 4 tells whether both patches are usable.
            for (int plane = 0; plane < 5; ++plane)
                if (plane < 4 ? left.dct[plane] > right.dct[plane] : left.isUsable && right.isUsable)
                    bytes[115 * plane + cell / 8] |= 0x80 >> (cell % 8);
            // Counts selected cells only, so the bits are packed without gaps. Cell 10 in plane 2
            // is bit 0x20 of byte 231.
            ++cell;
        }
    return bytes;
}

} // namespace

TEST(MasterMask, HasItsCellsInEachStrip)
{
    const CVelnorV2MasterMask<SCStorageOrder> mask;
    std::vector<int> counts;
    // Steps from row to row through one contiguous block; summing the bools counts the selected
    // cells.
    for (const bool* row = mask.GetData(); row != mask.GetDataEnd(); row += mask.GetNumCols())
        counts.push_back(std::accumulate(row, row + mask.GetNumCols(), 0));
    EXPECT_THAT(counts, ElementsAre(50, 47, 64, 65, 71, 70, 65, 67, 61, 54, 50, 50, 47, 51, 51, 27, 30));
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), mask.GetNumSelectedCells());
}

TEST(Rotations, SpanTwelveColumnsToEitherSide)
{
    EXPECT_THAT(GetRotationOffsets(1), ElementsAre(0));
    // The step is 24 / (count - 1): 6 columns for 5 rotations, 1 for 25.
    EXPECT_THAT(GetRotationOffsets(5), ElementsAre(-12, -6, 0, 6, 12));
    for (const int count : {7, 9, 13, 25})
        EXPECT_EQ(GetRotationOffsets(count).back(), 12) << count;
    EXPECT_ERROR(CTemplateError, "can't determine pixel spacing", GetRotationOffsets(3));
}

TEST(Generator, BitsEqualTheDefinition)
{
    // About three patches in ten hold a 0, so the comparison meets both values in the usability
    // plane.
    auto image = ToImage(Synthetic::MakeNoise(512, 72, 1)); // one pixel in 256 is unusable
    const auto offsets = GetRotationOffsets(9);
    const auto packed = GenerateTemplate(image, offsets);
    ASSERT_EQ(packed.GetNumRotations(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Bytes(packed.GetRotationData(i), packed.GetRotationData(i) + 575), ComputeRotation(image, offsets[i]))
            << "rotation " << i;
}

TEST(Generator, EqualPatchesGiveNoBit)
{
    const auto packed = GenerateUnshiftedTemplate(MakeFlatImage(512, 72, 77));
    Bytes expected(575, 0xFF);
    // The four comparison planes, 4 * 115 = 460 bytes, are zero because no patch exceeds its
    // equal; the usability plane stays full.
    std::fill_n(expected.begin(), 460, 0);
    EXPECT_EQ(Bytes(packed.GetRotationData(0), packed.GetRotationData(1)), expected);
}

TEST(Generator, RefusesInThisOrder)
{
    // Each call mends what the one before was refused for and keeps the later faults, so the
    // messages prove the order: offsets, validity, size.
    EXPECT_ERROR(CTemplateError, "without knowing what template", GenerateTemplate(GreyImage(511, 72), {}));
    EXPECT_ERROR(CTemplateError, "Normalised image is not valid", GenerateTemplate(GreyImage(511, 72), {0}));
    EXPECT_ERROR(CTemplateError, "different size than expected", GenerateTemplate(MakeFlatImage(511, 72, 1), {0}));
}

TEST(Generator, RefusesAnImageWithoutAUsableCellInAnyRotation)
{
    // Every window of 12 columns meets a 0, so no patch is usable.
    const auto striped = PaintImage(512, 72, [](int x, int) { return x % 6 == 0 ? 0 : 77; });
    EXPECT_ERROR(CTemplateError, "leaves no usable cell", GenerateTemplate(striped, GetRotationOffsets(25)));

    // Only these 25 columns are usable, just the width of a cell's two patches over the slant of a strip. The cells
    // start at even columns in the rotations of even offset, so only those of odd offset have a usable cell.
    const auto window = PaintImage(512, 72, [](int x, int) { return x >= 129 && x < 154 ? 77 : 0; });
    // A cell needs 12 + 6 columns for its two patches and 7 more for the slant over 8 rows, 25 in
    // all. Its leftmost column is 6 * patch + 128 - 8 * strip - offset, which is 129 only for an
    // odd offset; here the offset is 0.
    EXPECT_ERROR(CTemplateError, "leaves no usable cell", GenerateUnshiftedTemplate(window));
    // A usable cell in some of the rotations is enough; those without one do not cause a refusal.
    EXPECT_NO_THROW(GenerateTemplate(window, GetRotationOffsets(25)));
}
