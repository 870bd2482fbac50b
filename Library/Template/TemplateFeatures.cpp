#include "Template/TemplateFeatures.h"

#include <algorithm>
#include <array>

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
constexpr int kStripWidth = (kNumPatches - 1) * kPatchStep + kPatchWidth;

constexpr double kColumnWeights[kPatchWidth] = {0.1883, 0.6113, 0.9505, 1, 1, 1, 1, 1, 1, 0.9505, 0.6113, 0.1883};
constexpr double kRowWeights[kStripHeight] = {0.03636765541778068, 0.09520852192585419, 0.1052609418749079,
                                              0.1052609418749079,  0.1052609418749079,  0.1052609418749079,
                                              0.09520852192585419, 0.03636765541778068};

/// The strips, one under the other.
GreyImage CopyOverlappingStrips(const GreyImage& image)
{
    GreyImage stack(kNormalisedWidth, kStackHeight);
    for (int strip = 0; strip < kNumStrips; ++strip)
        std::copy_n(image[strip * kStripStep], kStripHeight * kNormalisedWidth, stack[strip * kStripHeight]);
    return stack;
}

/// Reads each row round the circle from one column earlier than the row above, which makes slanted patches upright.
RealImage CopyWithRowShear(const GreyImage& stack)
{
    RealImage strips(kStripWidth, kStackHeight, vigra::SkipInitialization);
    for (int y = 0; y < kStackHeight; ++y)
    {
        const int start = kStackHeight - 1 - y;
        double* const rest = std::copy(stack[y] + start, stack[y] + kNormalisedWidth, strips[y]);
        std::copy_n(stack[y], strips[y] + kStripWidth - rest, rest);
    }
    return strips;
}

RealImage BuildStripImage(const GreyImage& image)
{
    return CopyWithRowShear(CopyOverlappingStrips(image));
}

int CountZeroPixels(const RealImage& strips, int strip, int patch)
{
    int count = 0;
    for (int y = strip * kStripHeight; y < (strip + 1) * kStripHeight; ++y)
        count += static_cast<int>(
            std::count(&strips(patch * kPatchStep, y), &strips(patch * kPatchStep, y) + kPatchWidth, 0.0));
    return count;
}

void ComputeEyelidMask(CellMask& mask, const RealImage& strips, int zeroPixelLimit)
{
    for (int strip = 0; strip < kNumStrips; ++strip)
    {
        std::array<bool, kNumPatches> usable{};
        for (int patch = 0; patch < kNumPatches; ++patch)
            usable[patch] = CountZeroPixels(strips, strip, patch) < zeroPixelLimit;
        for (int cell = 0; cell < kNumCellColumns; ++cell)
            mask.At(strip, cell) = usable[cell] && usable[cell + 1];
    }
}

/// Reduces each row of each patch to one weighted sum.
RealImage ComputePatchAverages(const RealImage& strips)
{
    RealImage patches(kNumPatches, kStackHeight);
    for (int y = 0; y < kStackHeight; ++y)
        for (int patch = 0; patch < kNumPatches; ++patch)
        {
            double sum = 0.0;
            for (int j = 0; j < kPatchWidth; ++j)
                sum += kColumnWeights[j] * strips(patch * kPatchStep + j, y);
            patches(patch, y) = kRowWeights[y % kStripHeight] * sum;
        }
    return patches;
}

/// Coefficients 0 to 3 of the orthonormal 8-point DCT-II. Bits depend on this flow and these very constants.
std::array<double, kNumSubbands> ComputeLowDct(const std::array<double, kStripHeight>& x)
{
    constexpr double kRootTwo = 1.41421356237309;
    constexpr double kRootEight = 2.82842712474619;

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

void ComputeDCTSubbands(Coefficients& coefficients, const RealImage& patches)
{
    std::vector<double> dct;
    for (int strip = 0; strip < kNumStrips; ++strip)
        for (int patch = 0; patch < kNumPatches; ++patch)
        {
            std::array<double, kStripHeight> column{};
            for (int i = 0; i < kStripHeight; ++i)
                column[i] = patches(patch, strip * kStripHeight + i);
            const auto low = ComputeLowDct(column);
            dct.assign(low.begin(), low.end());
            coefficients.SetCoefficients(strip, patch, dct);
        }
}

void BinariseSubbands(FeatureBits& bits, const Coefficients& coefficients)
{
    for (int subband = 0; subband < kNumSubbands; ++subband)
        for (int strip = 0; strip < kNumStrips; ++strip)
            for (int cell = 0; cell < kNumCellColumns; ++cell)
                bits.At(strip, cell, subband) =
                    coefficients.At(strip, cell, subband) > coefficients.At(strip, cell + 1, subband);
}

} // namespace

void ComputeBinarisedFeatures(FeatureBits& bits, CellMask& mask, const GreyImage& image, int zeroPixelLimit)
{
    const auto strips = BuildStripImage(image);
    ComputeEyelidMask(mask, strips, zeroPixelLimit);
    Coefficients coefficients;
    ComputeDCTSubbands(coefficients, ComputePatchAverages(strips));
    BinariseSubbands(bits, coefficients);
}

} // namespace Velnor::Template
