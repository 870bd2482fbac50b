/*
 * Cuts an eye image down to the iris and, for the masked kind, greys out what lies outside the
 * iris or beyond the eyelids. Apply checks the input, sizes the output from the mean iris radius,
 * runs the crop or the masking, and last moves the segmentation into crop coordinates. CropImage
 * stores its corner in offset_, from which GetTransformToCrop converts positions, so the crop must
 * come before any conversion and one object cannot serve two calls at once.
 */
#include "ImageFilter/NistKindFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/BinMorphFilter.h"
#include "ImageFilter/ImageFilterError.h"

#include <vigra/convolution.hxx>
#include <vigra/copyimage.hxx>

#include <functional>

namespace Velnor::ImageFilter
{
namespace
{

using Segmentation::SSegmentationInfo;

// Half sizes in iris radii: the crop that is wanted, and the least that the eye image must hold.
constexpr Utils::SPoint2D<double> kCropFactors{1.6, 1.2};
// Smaller than the crop factors, so an iris may lie nearer the border than the full crop needs;
// GetCropSize then shrinks the crop, to 2.9 by 2.3 radii at the least before truncation.
constexpr Utils::SPoint2D<double> kFitFactors{1.45, 1.15};

constexpr unsigned char kEyelidLevel = 128;
constexpr unsigned char kOutsideLevel = 200;

// How far an eyelid may curve the wrong way, for eye images up to the reference width.
constexpr double kMinUpperCurvature = -0.0035;
constexpr double kMaxLowerCurvature = 0.004;
constexpr double kReferenceWidth = 640.0;

/// Where the crop would leave the image it is cut on both sides, so that the iris stays in its middle.
int GetCropSize(double centre, double halfSize, double imageSize)
{
    // With centre 150, half size 160 and image size 640 the span is 0 to 310. The shorter side is
    // 150, so the crop gets 300 pixels, not 310.
    const double first = std::max(0.0, centre - halfSize);
    const double last = std::min(imageSize, centre + halfSize);
    return Utils::Truncate(2 * std::min(centre - first, last - centre));
}

/// An eyelid that bulges into the iris is a false one.
bool BulgesIntoIris(const Utils::CParabola<double>& eyelid, bool upper, const SSegmentationInfo& info, int imageWidth)
{
    // Enlarging an image divides its curvatures by the same factor, so the limits shrink with it:
    // at width 1280 the upper one is -0.00175. Narrower images keep the limits as they stand.
    const double scale = std::max(1.0, imageWidth / kReferenceWidth);
    if (!(upper ? eyelid.GetA() < kMinUpperCurvature / scale : eyelid.GetA() > kMaxLowerCurvature / scale))
        return false;
    // The leading coefficient is beyond a nonzero limit here, so this never divides by zero.
    const double vertex = -eyelid.GetB() / (2 * eyelid.GetA());
    const double radius = info.irisBoundary.GetMeanRadius();
    return vertex >= info.irisCentre.x - radius && vertex <= info.irisCentre.x + radius;
}

// The crop is a pure shift at scale 1, so lengths such as the iris radius stay valid and only
// positions and the image size change.
SSegmentationInfo MoveRecord(SSegmentationInfo info, const Utils::CTransformFunctor& move, const vigra::Size2D& size)
{
    info.pupilCentre = move(info.pupilCentre);
    info.irisCentre = move(info.irisCentre);
    info.TransformEyelids(move);
    info.width = size.width();
    info.height = size.height();
    return info;
}

} // namespace

CNistKindFilter::CNistKindFilter(int kind) : kind_(kind)
{
    vigra::Kernel1D<double> binomial;
    binomial.initExplicitly(-3, 3) = 1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0;
    // The weights add up to 64 before this; scaled to 1 they leave an even grey level unchanged.
    binomial.normalize(1.0);
    // SmoothMaskBorders dilates with a square of this size, which must equal the kernel's, 7 for
    // -3 to 3, or the smoothed band would not match the kernel's reach.
    if (morphFilterSize_ != binomial.size())
        VELNOR_THROW(CImageFilterError, "Size mismatch between morphFilterSize_ and kernel size");
    smoothingKernel_.initSeparable(binomial, binomial);
    smoothingKernel_.setBorderTreatment(vigra::BORDER_TREATMENT_REFLECT);
}

void CNistKindFilter::Apply(GreyImage& out, SSegmentationInfo& outInfo, const GreyView& eye,
                            const SSegmentationInfo& info)
{
    if (eye.width() <= 0 || eye.height() <= 0)
        VELNOR_THROW(CImageFilterError, "Input image has invalid size: " + std::to_string(eye.width()) + " by " +
                                            std::to_string(eye.height()));
    if (!info.HasPupilAndIris())
        VELNOR_THROW(CImageFilterError, "Info does not have pupil/iris. Cannot create kind images");
    CheckIrisFits(info, eye.width(), eye.height());

    const double radius = info.irisBoundary.GetMeanRadius();
    // The output is cleared before the eye image is read, so `eye` must not be a view of `out`. An
    // unknown kind throws only after this, with `out` already resized.
    out.resize(GetCropSize(info.irisCentre.x, kCropFactors.x * radius, eye.width()),
               GetCropSize(info.irisCentre.y, kCropFactors.y * radius, eye.height()), 0);
    if (kind_ == kCroppedKind)
        CropImage(out, eye, info);
    else if (kind_ == kMaskedKind)
        MakeMaskedImage(out, eye, info);
    else
        VELNOR_THROW(CImageFilterError, "Unknown NIST Kind image requested");
    // Needs the offset_ of the crop just made. The record is copied before it is changed, so
    // `outInfo` may be the same object as `info`.
    outInfo = MoveRecord(info, GetTransformToCrop(), out.size());
}

void CNistKindFilter::CheckIrisFits(const SSegmentationInfo& info, int width, int height)
{
    const double radius = info.irisBoundary.GetMeanRadius();
    const auto fits = [=](double centre, double factor, int size) {
        return centre - factor * radius >= 0.0 && centre + factor * radius <= size;
    };
    if (!fits(info.irisCentre.x, kFitFactors.x, width) || !fits(info.irisCentre.y, kFitFactors.y, height))
        VELNOR_THROW(CImageFilterError, "Iris does not fit fully in input image.  Unable to create Kind image");
}

void CNistKindFilter::CropImage(GreyImage& out, const GreyView& eye, const SSegmentationInfo& info)
{
    const vigra::Size2D wholeHalf(out.width() / 2, out.height() / 2);
    offset_ = {Utils::RoundToInt(info.irisCentre.x - wholeHalf.x), Utils::RoundToInt(info.irisCentre.y - wholeHalf.y)};
    const vigra::Point2D corner(offset_.x, offset_.y);
    // Should rounding push the crop past the eye image, only the common part is copied and the
    // rest keeps the 0 from Apply.
    const auto source = vigra::Rect2D(corner, out.size()) & vigra::Rect2D(eye.size());
    vigra::copyImage(vigra::srcImageRange(eye, source),
                     vigra::destImage(out, vigra::Point2D(source.upperLeft() - corner)));
}

void CNistKindFilter::MakeMaskedImage(GreyImage& out, const GreyView& eye, const SSegmentationInfo& info)
{
    CropImage(out, eye, info);
    const auto toCrop = GetTransformToCrop();

    GreyImage outside(out.size());
    MarkOutsideCircle(outside, {toCrop(info.irisCentre), info.irisBoundary.GetMeanRadius()});

    GreyImage eyelids(out.size());
    // The eyelid is judged in eye image coordinates and moved to the crop only if it passes; a
    // rejected one masks nothing.
    if (info.upperEyelidFound && !BulgesIntoIris(info.upperEyelid, true, info, eye.width()))
        MarkBeyondEyelid(eyelids, toCrop.TransformParabola(info.upperEyelid), true);
    if (info.lowerEyelidFound && !BulgesIntoIris(info.lowerEyelid, false, info, eye.width()))
        MarkBeyondEyelid(eyelids, toCrop.TransformParabola(info.lowerEyelid), false);

    FillMaskedRegions(out, outside, eyelids);
    SmoothMaskBorders(out, outside, eyelids);
}

void CNistKindFilter::MarkOutsideCircle(GreyImage& mask, const Utils::CCircle<double>& circle)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (Utils::GetDistance(Utils::SPoint2D<int>{x, y}, circle.GetCentre()) > circle.GetRadius())
                mask(x, y) = 1;
}

void CNistKindFilter::MarkBeyondEyelid(GreyImage& mask, const Utils::CParabola<double>& eyelid, bool upper)
{
    // Rows count downwards, so above means a smaller y: where the upper eyelid is at 40.5, rows 0
    // to 40 are marked. Nothing is reset to 0, as both eyelids share one mask.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (upper ? y < eyelid(x) : y > eyelid(x))
                mask(x, y) = 1;
}

void CNistKindFilter::FillMaskedRegions(GreyImage& out, const GreyImage& outside, const GreyImage& eyelid)
{
    // The order matters: a pixel that is in both masks ends with the eyelid level.
    Image::ReplaceWhereMasked(out, outside, kOutsideLevel);
    Image::ReplaceWhereMasked(out, eyelid, kEyelidLevel);
}

/// Smooths every pixel whose kernel reaches a filled one, which blends the fills into the iris.
void CNistKindFilter::SmoothMaskBorders(GreyImage& out, const GreyImage& outside, const GreyImage& eyelid) const
{
    GreyImage filled;
    Image::CombinePixels(filled, outside, eyelid, std::bit_or<>());

    const int area = morphFilterSize_ * morphFilterSize_;
    const boost::shared_array<unsigned char> square(new unsigned char[area]);
    std::fill_n(square.get(), area, 1);
    CBinMorphFilter dilation;
    dilation.SetOperation(kDilation);
    dilation.SetMask(square, morphFilterSize_, morphFilterSize_);
    GreyImage nearFill(out.size());
    dilation.Apply(nearFill, filled);

    RealImage smoothed(out.size());
    // The whole crop is smoothed into a separate image, so no result feeds another. A pixel of 80
    // next to a straight upright edge of a 200 fill has 22/64 of its weight on the fill and
    // becomes 121.
    vigra::convolveImage(vigra::srcImageRange(out), vigra::destImage(smoothed), vigra::kernel2d(smoothingKernel_));
    GreyImage rounded;
    Image::TransformPixels(rounded, smoothed, Utils::RoundToGrey);
    vigra::copyImageIf(vigra::srcImageRange(rounded), vigra::maskImage(nearFill), vigra::destImage(out));
}

Utils::CTransformFunctor CNistKindFilter::GetTransformToCrop() const
{
    return {static_cast<double>(-offset_.x), static_cast<double>(-offset_.y), 1.0};
}

} // namespace Velnor::ImageFilter
