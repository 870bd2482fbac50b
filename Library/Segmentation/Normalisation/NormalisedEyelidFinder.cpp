/*
 * Looks for eyelid edges in the outer half of the normalised image and fits a circle to them for
 * each eyelid. Find copies that half, removes bright spots from the copy, and has MakeEdgeMask
 * keep only strong gradient ridges away from masked pixels. Both fits share the one edge mask.
 */
#include "Segmentation/Normalisation/NormalisedEyelidFinder.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/GradientFilter.h"
#include "ImageFilter/LocalMaxFilter.h"
#include "ImageFilter/MedianFilter.h"
#include "Segmentation/Normalisation/BrightSpots.h"
#include "Segmentation/SegmentationError.h"
#include "Utils/CircleFitting.h"

namespace Velnor::Segmentation
{

using namespace ImageFilter;
using namespace Utils;

namespace
{

constexpr int kFirstOuterRow = kNormalisedHeight / 2;
constexpr int kMedianRows = 3;
constexpr int kMedianColumns = 9;
constexpr int kRidgeLength = 1;
constexpr int kMaskedMargin = 3;

// An edge is a ridge above this multiple of the ridges' mean plus this multiple of their deviation.
constexpr double kMeanFactor = 3.0;
constexpr double kDeviationFactor = 0.75;

} // namespace

void CNormalisedEyelidFinder::Find(CCircle<double>& upper, CCircle<double>& lower, const GreyImage& normalised)
{
    if (normalised.width() != kNormalisedWidth || normalised.height() != kNormalisedHeight)
        VELNOR_THROW(CSegmentationError, "Cannot segment eyelids on any normalised image other than of size 512x72");

    // A copy of rows 36 to 71, as RemoveBrightSpots writes to its image and the caller's must stay
    // as it is.
    GreyImage outerHalf(kNormalisedWidth, kNormalisedHeight - kFirstOuterRow, normalised[kFirstOuterRow]);
    RemoveBrightSpots(outerHalf);
    const auto edges = MakeEdgeMask(outerHalf);

    GreyImage mask(normalised.size());
    // The edges go back to their own rows, so the circles come out in the coordinates of the whole
    // image.
    std::copy(edges.begin(), edges.end(), mask[kFirstOuterRow]);
    lower = FitCircleToMask(mask, kFirstOuterRow, false);
    upper = FitCircleToMask(mask, kFirstOuterRow, true);
}

GreyImage CNormalisedEyelidFinder::MakeEdgeMask(const GreyImage& image)
{
    GreyImage smoothed;
    CMedianFilter(kMedianRows, kMedianColumns).Apply(smoothed, image);
    GreyImage gradient(image.size());
    CGradientFilter::Apply(gradient, smoothed);
    // Takes the image from before the median filter, which may alter masked pixels. The boxes
    // cleared over bright spots count as masked too.
    SuppressNearMasked(gradient, image);

    CLocalMaxFilter thinning;
    thinning.SetLength(kRidgeLength);
    GreyImage ridges;
    thinning.Apply(ridges, gradient);

    double mean = 0.0;
    double deviation = 0.0;
    GetNonZeroMeanAndDeviation(mean, deviation, ridges);
    // A mean of 20 and a deviation of 8 give 60 + 6 = 66, so ridges from 67 up are edges. With
    // fewer than two ridge pixels the threshold is 0.
    const int threshold = RoundToInt(mean * kMeanFactor + deviation * kDeviationFactor);
    GreyImage edges;
    Image::TransformPixels(edges, ridges, [=](unsigned char ridge) { return ridge > threshold; });
    return edges;
}

/// The rim of a masked area is no edge of the eye.
void CNormalisedEyelidFinder::SuppressNearMasked(GreyImage& gradient, const GreyImage& image)
{
    // The mask is read from one image and the boxes are cleared in the other, so clearing doesn't
    // spread.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image(x, y) == kUnusablePixel)
                ClearBox(gradient, {x, y}, kMaskedMargin);
}

void CNormalisedEyelidFinder::GetNonZeroMeanAndDeviation(double& mean, double& deviation, const GreyImage& edges)
{
    // Half a normalised image is small enough for the sum of squares to fit an int.
    int count = 0;
    int sum = 0;
    // At most 512 * 36 * 255 * 255 = 1,198,540,800, which is below the limit of a 32-bit int.
    int sumOfSquares = 0;
    for (const int value : edges)
    {
        count += value != 0 ? 1 : 0;
        sum += value;
        sumOfSquares += value * value;
    }
    mean = count < 2 ? 0.0 : static_cast<double>(sum) / count;
    // For the values 10 and 20 this is sqrt((500 - 30 * 15) / 1), about 7.07. The maximum with 0
    // guards the root against a rounding error.
    deviation = count < 2 ? 0.0 : std::sqrt(std::max(0.0, sumOfSquares - sum * mean) / (count - 1));
}

} // namespace Velnor::Segmentation
