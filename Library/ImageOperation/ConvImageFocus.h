#pragma once

#include "Utils/ImageTypes.h"

#include <vigra/stdconvolution.hxx>

#include <vector>

namespace Velnor::ImageOperation
{

/// The high-pass kernels. Only the block and the Laplacian of Gaussian have a constant C, and so give a focus value.
enum EFocusKernelType : int
{
    kBlockKernel8 = 0,
    kCrossKernel5 = 1,
    kRingKernel5 = 2,
    kSmoothKernel8 = 3,
    kLaplacianOfGaussianKernel9 = 4,
    kLaplacianKernel3 = 5
};

/// Measures sharpness as 100 P^2 / (P^2 + C^2), where P is the mean squared response of a high-pass kernel.
class CConvImageFocus
{
public:
    /// @throws CImageOperationError for an unknown type
    explicit CConvImageFocus(int kernelType) { SetKernel(kernelType); }
    void SetKernel(int kernelType);

    /// The focus, from 0 to 100. `response` gets the squared response at each kernel position, limited to 255.
    /// @throws CImageOperationError if the region leaves the image or is smaller than the kernel, or C is 0
    double Calculate(GreyImage& response, const GreyView& image, const vigra::Rect2D& region) const;

private:
    void SetSymmetricKernel(int size, int step, double halfFocusPower, const std::vector<double>& quadrant);

    template <typename Sum>
    double SumPower(GreyImage& response, const GreyView& image, const vigra::Rect2D& region) const;
    template <typename Sum>
    void CorrelateRow(std::vector<Sum>& responses, const GreyView& image, const vigra::Rect2D& region, int y) const;

    int step_ = 1;
    bool hasWholeWeights_ = true;
    double halfFocusPower_ = 0.0;    ///< C
    vigra::Kernel2D<double> kernel_; ///< anchored at its upper left; symmetric about both axes
};

} // namespace Velnor::ImageOperation
