#include "IsoImages.h"

#include "ImageFilter/NistKindFilter.h"
#include "ImageOperation/ConvImageFocus.h"
#include "ImageOperation/ImageContrast.h"
#include "ImageOperation/ImageFunctorStatistics.h"
#include "SegmentationRun.h"
#include "Statistics/HistogramFunctor.h"
#include "TemplateRequests.h"

namespace VELImpl
{

using namespace VEL;
using namespace VEL::ISO;
using namespace Velnor::ImageOperation;

namespace
{

/// False if the image remembers no segmentation, and none is found.
bool EnsureSegmentation(const CImageRef& image)
{
    const auto segment = [&] {
        CEnrolTemplate unusedTemplate;
        SSegmentationResult unusedResult;
        SegmentForIrisImage(unusedTemplate, unusedResult, image);
    };
    const auto& segmentation = image.GetState().segmentation;
    return segmentation || (Succeeds(segment) && segmentation);
}

/// Changes `out` only when all else has succeeded, since it may hold the input's pixels.
void CutIrisImage(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImageRef& in)
{
    GreyImage pixels;
    SSegmentationInfo moved;
    Velnor::ImageFilter::CNistKindFilter(kind).Apply(pixels, moved, in.GetView(), *in.GetState().segmentation);

    CImage iris(pixels.data(), pixels.width(), pixels.height());
    iris.SetCaptureDevice(in.GetState().captureDevice);
    iris.SetImageType(GetImageTypeOfKind(kind));
    StoreSegmentation(iris, moved);
    out = iris;
    result = MakeSegmentationResult(moved);
}

bool CreateIrisImageImpl(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImageRef& in)
{
    if (&in.GetState() != &CImageRef(out).GetState() && !in.UsesPixelsOf(out))
        SAccess::GetImpl(out).Reset();
    result = {};

    in.RequirePixels("Cannot create an ISO iris image since input image has no valid data.");
    if (in.GetState().imageType == kIsoMaskedImage)
        throw std::invalid_argument(
            "Cannot create an ISO iris image since input image is already an ISO Type 7 image.");
    if (kind != kCropped && kind != kCroppedAndMasked)
        throw std::invalid_argument(
            "Invalid kind image type specified, please use definitions provided in the interface.");
    return EnsureSegmentation(in) && Succeeds([&] { CutIrisImage(out, result, kind, in); });
}

vigra::Rect2D MakeRoiRect(const GreyView& image, const SROI& roi)
{
    if (roi.width == 0 || roi.height == 0)
        return vigra::Rect2D(image.size());
    // Subtracts, since a sum could overflow.
    if (std::min({roi.x, roi.y, roi.width, roi.height}) < 0 || roi.width > image.width() - roi.x ||
        roi.height > image.height() - roi.y)
        throw std::invalid_argument("Invalid region of interest specified.");
    return {roi.x, roi.y, roi.x + roi.width, roi.y + roi.height};
}

bool GetQualityMetricImpl(SImageQualityMetric& metric, const CImageRef& image, const SROI& roi)
{
    image.RequirePixels("Cannot calculate quality metric since input image has no valid data.");
    if (image.GetState().imageType == kIsoMaskedImage && (roi.width <= 0 || roi.height <= 0))
        throw std::invalid_argument("Cannot calculate quality metrics: region of interest needs to be specified for "
                                    "ISO type 7 iris images.");
    return MeasureQuality(metric, image.GetView(), MakeRoiRect(image.GetView(), roi));
}

} // namespace

bool MeasureQuality(SImageQualityMetric& metric, const GreyView& image, const vigra::Rect2D& region) noexcept
{
    metric = {};
    return Succeeds([&] {
        GreyImage response;
        metric.focus = CConvImageFocus(kLaplacianOfGaussianKernel9).Calculate(response, image, region);
        metric.contrast = CImageContrast(kRmsContrast).Calculate(image, region);

        Velnor::Statistics::CHistogramFunctor<unsigned char> histogram(0, 255, 256);
        CImageFunctorStatistics::Apply(histogram, image, region);
        metric.entropy = histogram.GetEntropy();
    });
}

} // namespace VELImpl

namespace VEL::ISO
{

bool CreateIrisImage(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImage& in)
{
    return VELImpl::CreateIrisImageImpl(out, result, kind, in);
}

bool CreateIrisImage(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImageView& in)
{
    return VELImpl::CreateIrisImageImpl(out, result, kind, in);
}

bool GetQualityMetric(SImageQualityMetric& metric, const CImage& image, SROI roi)
{
    return VELImpl::GetQualityMetricImpl(metric, image, roi);
}

bool GetQualityMetric(SImageQualityMetric& metric, const CImageView& image, SROI roi)
{
    return VELImpl::GetQualityMetricImpl(metric, image, roi);
}

} // namespace VEL::ISO
