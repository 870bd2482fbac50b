/*
 * Turns the ring between pupil and iris into a rectangular image with even contrast. Apply unwraps
 * the ring, sets highlights to kUnusablePixel, masks eyelids found in the unwrapped image and
 * those set beforehand, and enhances what is left. The masking must precede the enhancement, whose
 * smoothing leaves pixels with that value alone. The circles found are kept in the filter, and the
 * getters map them back to parabolas in the eye image, so they are of use only after Apply.
 */
#include "Segmentation/Normalisation/NormImageFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/AnnulusUnwrapFilter.h"
#include "ImageFilter/ClaheFilter.h"
#include "ImageFilter/ImageExtensionFilter.h"
#include "Segmentation/Normalisation/NormalisedEyelidFinder.h"
#include "Segmentation/SegmentationError.h"
#include "Utils/Rasterise.h"
#include "Utils/UnwrapBackTransform.h"
#include "Utils/UtilsError.h"

namespace Velnor::Segmentation
{

using namespace ImageFilter;
using namespace Utils;

namespace
{

/// Radial steps that are left out next to each boundary, where iris and pupil or sclera mix.
constexpr int kBoundarySkip = 4;
constexpr unsigned char kBrightestIrisLevel = 240;

constexpr int kClaheRegionsAcross = 6;
constexpr int kClaheRegionsDown = 8;
constexpr double kClaheClipFactor = 16.0;
constexpr int kRadialSmoothing = 5;

constexpr int kMinParabolaPoints = 3;

/// 1, 2, ... halfWidth + 1, ... 2, 1 for tap = 0 ... 2 halfWidth. The sum is the square of the middle weight.
int GetTriangleWeight(int tap, int halfWidth)
{
    // For halfWidth 5 the weights run 1 to 6 and back to 1, and their sum is 36.
    return halfWidth + 1 - std::abs(tap - halfWidth);
}

void SmoothRows(GreyImage& image, int halfWidth)
{
    // The sums read this copy, so pixels already smoothed don't feed into their neighbours. Its
    // columns are shifted by halfWidth, which puts the middle tap on x itself.
    GreyImage extended;
    CImageExtensionFilter(kPeriodicExtension).Apply(extended, image, kExtendHorizontally, halfWidth);
    const double weightSum = Square(halfWidth + 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            double sum = 0.0;
            for (int tap = 0; tap <= 2 * halfWidth; ++tap)
                sum += GetTriangleWeight(tap, halfWidth) / weightSum * extended(x + tap, y);
            if (image(x, y) != kUnusablePixel)
                image(x, y) = RoundToGrey(sum);
        }
}

void SmoothColumns(GreyImage& image, int halfWidth)
{
    // Rows end at the pupil and at the iris and don't close into a circle, so they are mirrored at
    // the ends rather than wrapped.
    GreyImage extended;
    CImageExtensionFilter(kMirrorExtension).Apply(extended, image, kExtendVertically, halfWidth);
    const double weightSum = Square(halfWidth + 1);
    std::vector<int> sums;
    for (int y = 0; y < image.height(); ++y)
    {
        // The sums are built a whole row at a time, as integers, and divided once at the end. With
        // halfWidth 5 they reach at most 36 * 255 = 9180.
        sums.assign(image.width(), 0);
        for (int tap = 0; tap <= 2 * halfWidth; ++tap)
        {
            const int weight = GetTriangleWeight(tap, halfWidth);
            std::transform(sums.begin(), sums.end(), extended[y + tap], sums.begin(),
                           [=](int sum, unsigned char pixel) { return sum + weight * pixel; });
        }
        std::transform(sums.begin(), sums.end(), image[y], image[y], [=](int sum, unsigned char pixel) {
            return pixel == kUnusablePixel ? kUnusablePixel : RoundToGrey(sum / weightSum);
        });
    }
}

} // namespace

CNormImageFilter::CNormImageFilter(CContour<double> pupil, CContour<double> iris, bool findEyelids)
    : pupil_(std::move(pupil)), iris_(std::move(iris)), findEyelids_(findEyelids)
{
    if (pupil_.IsEmpty() || iris_.IsEmpty())
        VELNOR_THROW(CSegmentationError, "Got invalid segmentation. Cannot create normalised image");
    // Points are paired by index to form the rays, so both contours need the same number.
    if (pupil_.GetNumPoints() != iris_.GetNumPoints())
        VELNOR_THROW(CSegmentationError, "Cannot create normalised image when pupil and iris contour do no correspond");
}

void CNormImageFilter::Apply(GreyImage& normalised, const GreyView& eye)
{
    CAnnulusUnwrapFilter(pupil_.GetNumPoints(), kNormalisedHeight, kBoundarySkip, kBoundarySkip)
        .Apply(normalised, eye, pupil_, iris_);
    // Level 240 is kept and 241 is masked.
    Image::TransformPixels(normalised, normalised,
                           [](unsigned char pixel) { return pixel > kBrightestIrisLevel ? kUnusablePixel : pixel; });
    if (findEyelids_)
        FindAndMaskEyelids(normalised);
    // A parabola that was not set is zero and masks nothing.
    for (const auto& eyelid : {upperEyelid_, lowerEyelid_})
        if (!eyelid.IsZero())
            MaskBeyondEyelid(normalised, eyelid);
    Enhance(normalised);
}

void CNormImageFilter::FindAndMaskEyelids(GreyImage& normalised)
{
    // The finder throws unless the image is 512 by 72, so a search for eyelids needs contours of
    // 512 points.
    CNormalisedEyelidFinder::Find(upperEyelidCircle_, lowerEyelidCircle_, normalised);
    for (const auto& circle : {upperEyelidCircle_, lowerEyelidCircle_})
        if (circle.GetRadius() > 0.0)
            DrawFilledCircle(normalised, circle, kUnusablePixel);
}

/// Clears each column from where its ray meets the eyelid. Only the distance from the pupil point is tested, so a
/// crossing behind that point counts too.
void CNormImageFilter::MaskBeyondEyelid(GreyImage& normalised, const CParabola<double>& eyelid) const
{
    for (int column = 0; column < pupil_.GetNumPoints(); ++column)
    {
        const double rayLength = GetDistance(pupil_[column], iris_[column]);
        for (const auto& crossing : eyelid.Intersect(CLine(pupil_[column], iris_[column])))
        {
            // On a ray of length 60, a crossing at distance 30 clears the rows from 72 * 30 / 60 =
            // 36 outwards.
            const double distance = GetDistance(pupil_[column], crossing);
            // Crossings beyond the iris point are ignored. A ray of length 0 fails this test as
            // well, which keeps the division below from dividing by zero.
            if (distance < rayLength)
                for (int row = Truncate(kNormalisedHeight * distance / rayLength); row < kNormalisedHeight; ++row)
                    normalised(column, row) = kUnusablePixel;
        }
    }
}

void CNormImageFilter::Enhance(GreyImage& normalised)
{
    // The columns go round a circle, so the equalisation must see beyond both ends.
    const int pad = normalised.width() / 4;
    GreyImage extended;
    // With 512 columns the pad is 128 on each side, so the equalisation works on 768 columns and
    // the middle 512 are cut out again afterwards.
    CImageExtensionFilter(kPeriodicExtension).Apply(extended, normalised, kExtendHorizontally, pad);
    CClaheFilter(kClaheRegionsAcross, kClaheRegionsDown, kClaheClipFactor).Apply(extended);
    normalised = Image::CopyRegion(MakeView(extended), vigra::Rect2D(vigra::Point2D(pad, 0), normalised.size()));
    // A horizontal half width of 0 skips the rows, so only the radial direction is smoothed.
    SmoothMaskedImage(normalised, 0, kRadialSmoothing);
}

CParabola<double> CNormImageFilter::GetEyelidParabola(const CCircle<double>& circle) const
{
    // Written as a negation so that a radius that is not a number also counts as no eyelid.
    if (!(circle.GetRadius() > 0.0))
        return {};
    const CUnwrapBackTransform toEye(pupil_, iris_, pupil_.GetNumPoints(), kNormalisedHeight);
    const CContour<double> points(toEye.Transform(circle));
    // Fewer than three points don't determine a parabola. The circle may lose points on the way
    // back to the eye image.
    if (points.GetNumPoints() < kMinParabolaPoints)
        return {};
    try
    {
        CParabola<double> parabola;
        parabola.Fit(points);
        return parabola;
    }
    catch (const CUtilsError&)
    {
        // A fit that fails is reported as no eyelid, so one bad circle doesn't abort the whole
        // normalisation.
        return {};
    }
}

// The filter searches both eyelids even if the record holds them; the record's own are not handed
// to it and are left unchanged. For a missing one, the found flag is derived from the parabola, so
// the two agree.
void NormaliseFromSegmentation(GreyImage& normalised, SSegmentationInfo& info, const GreyView& eye)
{
    CNormImageFilter filter(info.GetPupilContour(), info.GetIrisContour(), true);
    filter.Apply(normalised, eye);
    if (!info.upperEyelidFound)
    {
        info.upperEyelid = filter.GetUpperEyelid();
        info.upperEyelidFound = !info.upperEyelid.IsZero();
    }
    if (!info.lowerEyelidFound)
    {
        info.lowerEyelid = filter.GetLowerEyelid();
        info.lowerEyelidFound = !info.lowerEyelid.IsZero();
    }
}

void SmoothMaskedImage(GreyImage& image, int horizontalHalfWidth, int verticalHalfWidth)
{
    if (horizontalHalfWidth > 0)
        SmoothRows(image, horizontalHalfWidth);
    // The columns are smoothed after the rows and take the smoothed rows as their input.
    if (verticalHalfWidth > 0)
        SmoothColumns(image, verticalHalfWidth);
}

} // namespace Velnor::Segmentation
