/*
 * Scores the sharpness of an image region from 0 to 100. SetKernel chooses a symmetric kernel
 * together with its step and half power, which Calculate then uses as a set. Calculate lays the
 * kernel over the region at every step, squares each response into the response image, and turns
 * the mean square into the score. SumPower works row by row on what CorrelateRow delivers, in
 * single or double precision depending on the weights.
 */
#include "ImageOperation/ConvImageFocus.h"

#include "ImageOperation/ImageOperationError.h"
#include "ImageOperation/RegionOfInterest.h"
#include "Utils/Numeric.h"

#include <numeric>

namespace Velnor::ImageOperation
{

void CConvImageFocus::SetKernel(int kernelType)
{
    // clang-format off
    switch (kernelType)
    {
    // Each table's weights cancel out over the full kernel, but for rounding in the fractional
    // one, so an even grey area responds with about 0. A half power of 0.0 makes Calculate throw,
    // though only after it has filled the response image.
    case kBlockKernel8:
        return SetSymmetricKernel(8, 4, 90000.0, {-1, -1, -1, -1,
                                                  -1, -1, -1, -1,
                                                  -1, -1,  3,  3,
                                                  -1, -1,  3,  3});
    case kCrossKernel5:
        return SetSymmetricKernel(5, 1, 0.0, {-1, -1, -1,
                                              -1, -1,  4,
                                              -1,  4,  4});
    case kRingKernel5:
        return SetSymmetricKernel(5, 1, 0.0, {-1, -1, -1,
                                              -1,  2,  2,
                                              -1,  2,  0});
    case kSmoothKernel8:
        return SetSymmetricKernel(8, 1, 0.0, {-0.957106781, -1.10355339,  -1.31066017, -1.45710678,
                                              -1.10355339,  -0.75,        -0.25,        0.103553391,
                                              -1.31066017,  -0.25,         1.25,        2.31066017,
                                              -1.45710678,   0.103553391,  2.31066017,  3.87132034});
    case kLaplacianOfGaussianKernel9:
        return SetSymmetricKernel(9, 1, 1800000.0, {0, 1, 1,   2,   2,
                                                    1, 2, 4,   5,   5,
                                                    1, 4, 5,   3,   0,
                                                    2, 5, 3, -12, -24,
                                                    2, 5, 0, -24, -40});
    case kLaplacianKernel3:
        return SetSymmetricKernel(3, 1, 0.0, {-1, -1,
                                              -1,  8});
    default:
        VELNOR_THROW(CImageOperationError, "Invalid focus kernel specified");
    }
    // clang-format on
}

/// `quadrant` is the upper left quarter of the kernel, row by row, with the middle row and column of an odd size.
void CConvImageFocus::SetSymmetricKernel(int size, int step, double halfFocusPower, const std::vector<double>& quadrant)
{
    step_ = step;
    halfFocusPower_ = halfFocusPower;
    // The quadrant holds every distinct weight, so testing it covers the whole kernel.
    hasWholeWeights_ = std::all_of(quadrant.begin(), quadrant.end(), [](double w) { return w == std::floor(w); });
    kernel_.initExplicitly(vigra::Diff2D(0, 0), vigra::Diff2D(size - 1, size - 1));
    // Size 8 maps index 5 to 2, and size 5 maps 3 to 1 while its middle 2 stays. A quadrant row
    // holds (size + 1) / 2 weights: 4 and 3 here.
    const auto mirror = [=](int i) { return std::min(i, size - 1 - i); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            kernel_(x, y) = quadrant[mirror(y) * ((size + 1) / 2) + mirror(x)];
}

/// The response at every column of the kernel positions that start in row y.
/// Pixels that share a weight are added first, which is exact and saves three quarters of the products.
template <typename Sum>
void CConvImageFocus::CorrelateRow(std::vector<Sum>& responses, const GreyView& image, const vigra::Rect2D& region,
                                   int y) const
{
    const int last = kernel_.width() - 1;
    const int width = region.width();
    // One response for each column where the kernel still fits, including those a larger step
    // skips. The region must be at least as wide as the kernel, which Calculate checks beforehand.
    responses.assign(width - last, 0);
    std::vector<Sum> rowPair(width);
    // Row 0 pairs with the last row and so on inwards; size 8 needs 4 passes, size 5 needs 3.
    for (int row = 0; row <= last - row; ++row)
    {
        const unsigned char* const upper = image[y + row] + region.left();
        const unsigned char* const lower = image[y + last - row] + region.left();
        for (int x = 0; x < width; ++x)
            rowPair[x] = upper[x] + lower[x];

        for (int column = 0; column <= last - column; ++column)
        {
            // The middle row and the middle column are each paired with themselves.
            const auto weight =
                static_cast<Sum>(kernel_(column, row) / (2 * row == last ? 2 : 1) / (2 * column == last ? 2 : 1));
            // In a 3 by 3 kernel the centre pixel is added four times, so its weight 8 was cut to
            // 2 and the product is right again. Such halves and quarters of whole weights are
            // still exact in binary.
            for (int x = 0; x < width - last; ++x)
                responses[x] += (rowPair[x + column] + rowPair[x + last - column]) * weight;
        }
    }
}

/// Fills the response image, and returns the sum of the squared responses.
template <typename Sum>
double CConvImageFocus::SumPower(GreyImage& response, const GreyView& image, const vigra::Rect2D& region) const
{
    double powerSum = 0.0;
    std::vector<Sum> responses;
    std::vector<double> powers(response.width());
    for (int j = 0; j < response.height(); ++j)
    {
        CorrelateRow(responses, image, region, region.top() + j * step_);
        for (std::size_t i = 0; i < powers.size(); ++i)
            powers[i] = Utils::Square<double>(responses[i * step_]);
        // The score is built from the unrounded powers; only the response image gets grey levels.
        powerSum = std::accumulate(powers.begin(), powers.end(), powerSum);
        std::transform(powers.begin(), powers.end(), response[j],
                       [](double power) { return Utils::RoundToGrey(power); });
    }
    return powerSum;
}

double CConvImageFocus::Calculate(GreyImage& response, const GreyView& image, const vigra::Rect2D& region) const
{
    CheckRegion(image, region);
    const int size = kernel_.width();
    if (region.width() < size || region.height() < size)
        VELNOR_THROW(CImageOperationError, "Input image / ROI is too small for filter size");
    // A region 100 wide with size 8 and step 4 gives 24 positions, the last from column 92 to 99,
    // so no kernel reaches past the region.
    response.resize((region.width() - size) / step_ + 1, (region.height() - size) / step_ + 1);

    // With whole weights every sum is exact in single precision too, which is twice as fast.
    const double powerSum =
        hasWholeWeights_ ? SumPower<float>(response, image, region) : SumPower<double>(response, image, region);

    // With a half power of 0 the formula below would be 0/0 for an even region and 100 for any
    // other.
    if (halfFocusPower_ == 0.0)
        VELNOR_THROW(CImageOperationError, "Invalid C value");
    // A mean power equal to the half power scores 50, and twice as much scores 80, since both are
    // squared.
    const double squaredPower = Utils::Square(powerSum / static_cast<double>(GetNumPixels(response)));
    return std::min(100.0 * squaredPower / (squaredPower + Utils::Square(halfFocusPower_)), 100.0);
}

} // namespace Velnor::ImageOperation
