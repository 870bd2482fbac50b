#include "ImageOperation/ConvImageFocus.h"
#include "ImageOperation/ImageContrast.h"
#include "ImageOperation/ImageOperationError.h"
#include "Support/TestImages.h"

using namespace Velnor;
using namespace Velnor::ImageOperation;

namespace
{

int GetBlockWeight(int x, int y)
{
    return x >= 2 && x <= 5 && y >= 2 && y <= 5 ? 3 : -1;
}

int GetLaplacianWeight(int x, int y)
{
    constexpr int kWeights[9][9] = {
        {0, 1, 1, 2, 2, 2, 1, 1, 0},       {1, 2, 4, 5, 5, 5, 4, 2, 1},       {1, 4, 5, 3, 0, 3, 5, 4, 1},
        {2, 5, 3, -12, -24, -12, 3, 5, 2}, {2, 5, 0, -24, -40, -24, 0, 5, 2}, {2, 5, 3, -12, -24, -12, 3, 5, 2},
        {1, 4, 5, 3, 0, 3, 5, 4, 1},       {1, 2, 4, 5, 5, 5, 4, 2, 1},       {0, 1, 1, 2, 2, 2, 1, 1, 0}};
    return kWeights[y][x];
}

} // namespace

TEST(Focus, EqualsThePlainCorrelation)
{
    const auto image = ToImage(Synthetic::MakeNoise(40, 30, 1, 100, 140));
    const vigra::Rect2D region(3, 2, 38, 29);
    const struct
    {
        int type;
        int size;
        int step;
        double c;
        int (*weight)(int, int);
    } cases[] = {
        {kBlockKernel8, 8, 4, 90000, GetBlockWeight},
        {kLaplacianOfGaussianKernel9, 9, 1, 1800000, GetLaplacianWeight},
    };
    for (const auto& test : cases)
    {
        double powerSum = 0;
        Bytes responses;
        for (int y = region.top(); y + test.size <= region.bottom(); y += test.step)
            for (int x = region.left(); x + test.size <= region.right(); x += test.step)
            {
                double sum = 0;
                for (int i = 0; i < test.size * test.size; ++i)
                    sum += image(x + i % test.size, y + i / test.size) * test.weight(i % test.size, i / test.size);
                powerSum += sum * sum;
                responses.push_back(static_cast<unsigned char>(std::min(sum * sum, 255.0)));
            }
        const double power = powerSum / static_cast<double>(responses.size());

        GreyImage response;
        EXPECT_DOUBLE_EQ(CConvImageFocus(test.type).Calculate(response, MakeView(image), region),
                         100 * power * power / (power * power + test.c * test.c));
        EXPECT_EQ(PixelsOf(response), responses);
    }
}

TEST(Focus, KernelsWithoutAConstantRespondAndThenFail)
{
    const auto flat = MakeFlatImage(9, 9, 200);
    for (const int type : {kCrossKernel5, kRingKernel5, kSmoothKernel8, kLaplacianKernel3})
    {
        GreyImage response;
        EXPECT_ERROR(CImageOperationError, "Invalid C value",
                     CConvImageFocus(type).Calculate(response, MakeView(flat), {0, 0, 9, 9}));
        EXPECT_THAT(PixelsOf(response), testing::Each(0)) << "the weights of type " << type << " must sum to 0";
    }
    EXPECT_ERROR(CImageOperationError, "Invalid focus kernel specified", CConvImageFocus{6});
}

TEST(Measures, RefuseABadRegion)
{
    const auto image = MakeFlatImage(20, 20, 9);
    const CConvImageFocus focus(kLaplacianOfGaussianKernel9);
    GreyImage response;
    EXPECT_ERROR(CImageOperationError, "too small", focus.Calculate(response, MakeView(image), {0, 0, 8, 9}));
    EXPECT_ERROR(CImageOperationError, "ROI exceeds", focus.Calculate(response, MakeView(image), {1, 0, 21, 20}));
    EXPECT_ERROR(CImageOperationError, "Invalid region", CImageContrast(0).Calculate(MakeView(image), {5, 5, 5, 9}));
}

TEST(Contrast, IsInPercentAndZeroForBlack)
{
    const auto image = MakeImage(4, 1, {0, 0, 50, 150});
    const auto contrast = [&](int mode, int left) {
        return CImageContrast(mode).Calculate(MakeView(image), {left, 0, left + 2, 1});
    };
    EXPECT_DOUBLE_EQ(contrast(kRmsContrast, 2), 100.0 / 3);
    EXPECT_DOUBLE_EQ(contrast(kMichelsonContrast, 2), 50);
    EXPECT_EQ(contrast(2, 2), 0);
    EXPECT_EQ(contrast(kRmsContrast, 0), 0);
    EXPECT_EQ(contrast(kMichelsonContrast, 0), 0);
}
