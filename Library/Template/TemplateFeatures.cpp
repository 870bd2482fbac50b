/*
 * Turns a normalised image into one bit per subband and cell, plus a mask of the usable cells.
 * SPatches does the work that no offset changes: it stacks the overlapping strips, shears them,
 * and stores weighted row sums and counts of unusable pixels for each start column.
 * ComputeBinarisedFeatures then picks the start columns that an offset calls for, so one SPatches
 * serves any number of offsets. The eight row sums of a patch go through a short DCT, and
 * neighbouring patches are compared coefficient by coefficient to give the bits.
 */
#include "Template/TemplateFeatures.h"

#include <algorithm>
#include <array>
#include <functional>

namespace Velnor::Template
{
namespace
{

using Coefficients = CSelectDCTSubbandStore<kNumStrips, kNumPatches, kNumSubbands, SFavorColsTag>;

constexpr int kStripHeight = 8;
constexpr int kStripStep = 4;
constexpr int kPatchWidth = 12;
constexpr int kPatchStep = 6;
constexpr int kStackHeight = kNumStrips * kStripHeight;
constexpr int kStripWidth = kNormalisedWidth + kPatchWidth - 1; ///< room for a patch at the last column

constexpr double kColumnWeights[kPatchWidth] = {0.1883, 0.6113, 0.9505, 1, 1, 1, 1, 1, 1, 0.9505, 0.6113, 0.1883};
// The four middle weights are 1 / 9.5002, the reciprocal of the sum of the column weights, so such
// a row of a uniform patch yields its grey value, up to rounding. The outer rows count 0.9045 and
// 0.3455 times as much.
constexpr double kRowWeights[kStripHeight] = {0.03636765541778068, 0.09520852192585419, 0.1052609418749079,
                                              0.1052609418749079,  0.1052609418749079,  0.1052609418749079,
                                              0.09520852192585419, 0.03636765541778068};

/// The column whose content a shift to the right brings to `column`.
int GetSourceColumn(int column, int offset, int width)
{
    // Adding the width before the last remainder keeps offsets of either sign in range: at width
    // 512, column 0 comes from 509 for offset 3, and from 3 for offset -3.
    return (column + width - offset % width) % width;
}

/// The strips, one under the other.
GreyImage CopyOverlappingStrips(const GreyImage& image)
{
    // Neighbouring strips share four rows. The last one covers rows 64 to 71, which is why the
    // image must be 72 high.
    GreyImage stack(kNormalisedWidth, kStackHeight);
    for (int strip = 0; strip < kNumStrips; ++strip)
        std::copy_n(image[strip * kStripStep], kStripHeight * kNormalisedWidth, stack[strip * kStripHeight]);
    return stack;
}

/// Reads each row round the circle from one column earlier than the row above, which makes slanted patches upright.
GreyImage CopyWithRowShear(const GreyImage& stack)
{
    GreyImage strips(kStripWidth, kStackHeight);
    for (int y = 0; y < kStackHeight; ++y)
    {
        // Row 0 starts at column 135: it takes 377 pixels up to column 511, then 146 from column 0
        // on, which fills the 523 of a strip row.
        const int start = kStackHeight - 1 - y;
        unsigned char* const rest = std::copy(stack[y] + start, stack[y] + kNormalisedWidth, strips[y]);
        std::copy_n(stack[y], strips[y] + kStripWidth - rest, rest);
    }
    return strips;
}

GreyImage BuildStripImage(const GreyImage& image)
{
    return CopyWithRowShear(CopyOverlappingStrips(image));
}

GreyImage CountZeroPixels(const GreyImage& strips)
{
    GreyImage counts(kNormalisedWidth, kNumStrips);
    for (int strip = 0; strip < kNumStrips; ++strip)
    {
        // Counts within each column first, then adds up twelve neighbouring columns. The largest
        // sum is 8 * 12 = 96, so an unsigned char cannot overflow.
        std::array<unsigned char, kStripWidth> inColumn{};
        for (int y = strip * kStripHeight; y < (strip + 1) * kStripHeight; ++y)
            std::transform(inColumn.begin(), inColumn.end(), strips[y], inColumn.begin(),
                           [](int count, int pixel) { return count + (pixel == kUnusablePixel ? 1 : 0); });
        for (int j = 0; j < kPatchWidth; ++j)
            std::transform(counts[strip], counts[strip] + kNormalisedWidth, &inColumn[j], counts[strip], std::plus<>());
    }
    return counts;
}

RealImage ComputePatchAverages(const GreyImage& strips)
{
    RealImage averages(kNormalisedWidth, kStackHeight, vigra::SkipInitialization);
    std::array<double, kStripWidth> row{};
    for (int y = 0; y < kStackHeight; ++y)
    {
        std::copy_n(strips[y], kStripWidth, row.begin());
        for (int start = 0; start < kNormalisedWidth; ++start)
        {
            double sum = 0.0;
            for (int j = 0; j < kPatchWidth; ++j)
                sum += kColumnWeights[j] * row[start + j];
            averages(start, y) = kRowWeights[y % kStripHeight] * sum;
        }
    }
    return averages;
}

void ComputeEyelidMask(CellMask& mask, const GreyImage& zeroCounts, int zeroPixelLimit)
{
    for (int strip = 0; strip < kNumStrips; ++strip)
    {
        const auto isUsable = [&](int patch) {
            // Patch 86 would start at column 516, so it wraps round to column 4.
            return zeroCounts(patch * kPatchStep % kNormalisedWidth, strip) < zeroPixelLimit;
        };
        for (int cell = 0; cell < kNumCellColumns; ++cell)
            mask.At(strip, cell) = isUsable(cell) && isUsable(cell + 1);
    }
}

/// Coefficients 0 to 3 of the orthonormal 8-point DCT-II. Bits depend on this flow and these very constants.
std::array<double, kNumSubbands> ComputeLowDct(const std::array<double, kStripHeight>& x)
{
    constexpr double kRootTwo = 1.41421356237309;
    constexpr double kRootEight = 2.82842712474619;

    // Sums of mirrored samples feed coefficients 0 and 2, their differences feed 1 and 3. Eight
    // samples of 1 give 8 / 2.828 = 2.828 and three zeros.
    const double a = x[7] + x[0];
    const double b = x[5] + x[2];
    const double c = x[3] + x[4];
    const double d = x[1] + x[6];
    const double g = (a - c) * 0.65328148243818;
    const double h = (b - d) * -0.27059805007309;

    const double p = (x[0] - x[7]) * 1.38703984532214;
    const double q = (x[2] - x[5]) * 0.7856949583871;
    const double r = (x[4] - x[3]) * -0.27589937928294;
    const double s = (x[6] - x[1]) * -1.17587560241935;
    const double v = (p - r) * 0.92387953251128;
    const double w = (q - s) * -0.38268343236508;

    const double first = ((s + q) + (r + p)) / kRootEight;
    return {((d + b) + (c + a)) / kRootEight, first, (h + g) / kRootTwo, (w + v) / kRootTwo - first};
}

void ComputeDCTSubbands(Coefficients& coefficients, const RealImage& averages, int offset)
{
    std::vector<double> dct(kNumSubbands);
    for (int strip = 0; strip < kNumStrips; ++strip)
        for (int patch = 0; patch < kNumPatches; ++patch)
        {
            // This is the column that the moved zero counts were taken from as well, so bits and
            // mask describe the same patches.
            const int start = GetSourceColumn(patch * kPatchStep, offset, kNormalisedWidth);
            std::array<double, kStripHeight> column{};
            for (int i = 0; i < kStripHeight; ++i)
                column[i] = averages(start, strip * kStripHeight + i);
            const auto low = ComputeLowDct(column);
            std::copy(low.begin(), low.end(), dct.begin());
            coefficients.SetCoefficients(strip, patch, dct);
        }
}

void BinariseSubbands(FeatureBits& bits, const Coefficients& coefficients)
{
    // The comparison is strict, so two equal patches, as in a uniform area, give 0 bits. Each cell
    // also reads the patch after it, so there must be more patches than cells.
    for (int subband = 0; subband < kNumSubbands; ++subband)
        for (int strip = 0; strip < kNumStrips; ++strip)
            for (int cell = 0; cell < kNumCellColumns; ++cell)
                bits.At(strip, cell, subband) =
                    coefficients.At(strip, cell, subband) > coefficients.At(strip, cell + 1, subband);
}

} // namespace

SPatches::SPatches(const GreyImage& normalised)
{
    const auto strips = BuildStripImage(normalised);
    ComputePatchAverages(strips).swap(averages);
    CountZeroPixels(strips).swap(zeroCounts);
}

void ComputeBinarisedFeatures(FeatureBits& bits, CellMask& mask, const SPatches& patches, int offset,
                              int zeroPixelLimit)
{
    const ShiftImageColumns shift(offset);
    GreyImage zeroCounts;
    shift(zeroCounts, patches.zeroCounts);
    ComputeEyelidMask(mask, zeroCounts, zeroPixelLimit);

    // The averages are too many to be moved; they are read at the shifted columns instead.
    Coefficients coefficients;
    ComputeDCTSubbands(coefficients, patches.averages, offset);
    BinariseSubbands(bits, coefficients);
}

void CircularShiftColumns(GreyImage& destination, const GreyImage& source, int offset)
{
    const int width = source.width();
    // For offset 2 at width 512 this is 510: each row begins with source columns 510 and 511, then
    // goes on from 0.
    const int first = GetSourceColumn(0, offset, width);
    for (int y = 0; y < source.height(); ++y)
        std::rotate_copy(source[y], source[y] + first, source[y] + width, destination[y]);
}

void ShiftImageColumns::operator()(GreyImage& destination, const GreyImage& source) const
{
    destination.resize(source.size());
    CircularShiftColumns(destination, source, offset_);
}

} // namespace Velnor::Template
