#pragma once

#include "Segmentation/SegmentationInfo.h"
#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"
#include "Utils/TransformFunctor.h"

#include <vigra/stdconvolution.hxx>

namespace Velnor::ImageFilter
{

/// Makes the standard iris images from an eye image and its segmentation.
class CNistKindFilter
{
public:
    /// The eye image cropped about the iris.
    static constexpr int kCroppedKind = 3;
    /// The same crop, with fixed grey levels outside the iris and beyond the eyelids.
    static constexpr int kMaskedKind = 7;

    explicit CNistKindFilter(int kind);

    /// `out` gets the iris image, which is never larger than the eye image, and `outInfo` its segmentation.
    /// @throws CImageFilterError for an empty image, a record without pupil or iris, an iris too near the border,
    ///         and an unknown kind
    void Apply(GreyImage& out, Segmentation::SSegmentationInfo& outInfo, const GreyView& eye,
               const Segmentation::SSegmentationInfo& info);

private:
    static void CheckIrisFits(const Segmentation::SSegmentationInfo& info, int width, int height);
    void CropImage(GreyImage& out, const GreyView& eye, const Segmentation::SSegmentationInfo& info);
    void MakeMaskedImage(GreyImage& out, const GreyView& eye, const Segmentation::SSegmentationInfo& info);
    static void MarkOutsideCircle(GreyImage& mask, const Utils::CCircle<double>& circle);
    static void MarkBeyondEyelid(GreyImage& mask, const Utils::CParabola<double>& eyelid, bool upper);
    static void FillMaskedRegions(GreyImage& out, const GreyImage& outside, const GreyImage& eyelid);
    void SmoothMaskBorders(GreyImage& out, const GreyImage& outside, const GreyImage& eyelid) const;
    Utils::CTransformFunctor GetTransformToCrop() const;

    int kind_;
    int morphFilterSize_ = 7;
    vigra::Kernel2D<double> smoothingKernel_;
    Utils::SPoint2D<int> offset_; ///< of the latest crop in its eye image
};

} // namespace Velnor::ImageFilter
