// The search as a whole, and its steps on the image. Those on the candidates are in EdgePupilFinderCandidates.cpp.

#include "Segmentation/Pupil/EdgePupilFinder.h"

#include "ImageFilter/GradientFilter.h"
#include "ImageFilter/LocalMaxFilter.h"
#include "ImageFilter/MedianFilter.h"
#include "ImageFilter/SpecRegionDilationFilter.h"
#include "Segmentation/BoundProbes.h"
#include "Segmentation/SegmentationError.h"
#include "Segmentation/StandardImageSize.h"

namespace Velnor::Segmentation
{

using namespace ImageFilter;
using namespace Utils;

namespace
{

constexpr int kCoarsestFactor = 4;
constexpr int kRidgeLength = 4;
constexpr double kBrightFraction = 0.5;

/// Matching one side of a thin image makes the other side huge. A real eye's working image holds at most one frame of
/// 640 by 480, which every image of that size has in the last stage; a flat grey picture of 624 by 117, stretched to
/// 2,560 by 480, took 20 MB, and its filters' memory grows with the working image.
constexpr double kMaxWorkingPixels = 3.0 * kStandardWidth * kStandardHeight;

/// A search merges pairs of arcs that hold at most this many points, and as many more as its working image has pixels.
/// Of 1,731 real images, on every road, no search merged more than 72,101 points, in a working image of 549 by 480
/// where the bound is 329,056, or 8,601 in one of 55 by 55 of an ISO masked image, where it is 68,561. A lattice of
/// targets with spirals merged 16.8 million.
constexpr double kMergedPointsBeyondImage = 65536.0;

// Edges outside this range do not count for the mean edge strength.
constexpr unsigned char kWeakestEdge = 5;
constexpr unsigned char kStrongestEdge = 245;

void ThinToRidges(GreyImage& ridges, const GreyImage& gradient)
{
    CLocalMaxFilter filter;
    filter.SetLength(kRidgeLength);
    filter.Apply(ridges, gradient);
}

} // namespace

void CEdgePupilFinder::SetParameters(const SEdgePupilFinderParameters& parameters)
{
    parameters_ = parameters;
    localMaxFirst_ = parameters.workingFactor != kCoarsestFactor;
}

void CEdgePupilFinder::SetWorkingSize(int width, int height)
{
    parameters_.workingWidth = width;
    parameters_.workingHeight = height;
}

void CEdgePupilFinder::Find(Contours& contours, const GreyView& image) const
{
    GreyImage working;
    const double scale = ResampleToWorkingSize(working, image);
    FindInWorkingImage(contours, working);
    for (auto& contour : contours)
        for (auto& point : contour)
            point = TruncatePoint({point.x * scale, point.y * scale});
}

/// Matches one side of the working size and keeps the aspect ratio. Returns image pixels per working pixel.
double CEdgePupilFinder::ResampleToWorkingSize(GreyImage& working, const GreyView& image) const
{
    const vigra::Size2D target(parameters_.workingWidth, parameters_.workingHeight);
    if (std::min({target.x, target.y, image.size().x, image.size().y}) < 1)
        VELNOR_THROW(CSegmentationError, "Image is too small to search for a pupil");

    // The side is chosen by remainders, not by the shape. Stored templates depend on this.
    const bool matchWidth = image.width() % target.x <= image.height() % target.y;
    const double width = image.width();
    const double height = image.height();
    const auto size = matchWidth ? vigra::Size2D(target.x, RoundToInt(target.x * height / width))
                                 : vigra::Size2D(RoundToInt(target.y * width / height), target.y);
    const double numPixels = static_cast<double>(size.x) * size.y;
    Bounds::Note(Bounds::EBound::kWorkingPixels, size, kMaxWorkingPixels, [=] { return numPixels; });
    if (std::min(size.x, size.y) < 2 || numPixels > Bounds::Lift(kMaxWorkingPixels))
        VELNOR_THROW(CSegmentationError, "Image is too thin to search for a pupil");

    Image::ResampleImage(working, image, size);
    return matchWidth ? width / target.x : height / target.y;
}

void CEdgePupilFinder::FindInWorkingImage(Contours& contours, const GreyImage& working) const
{
    GreyImage edge;
    if (localMaxFirst_)
        CalculateEdgeImageLocalMaxFirst(edge, working);
    else
        CalculateEdgeImageMaskFirst(edge, working);

    const auto range = Image::GetGreyRange(MakeView(working));
    const double pupilGreyThreshold = CalculateThreshold(range);
    CDiscStatistics discs(working, RoundToGrey(range.max * kBrightFraction));

    std::vector<unsigned char> thresholds;
    CalculateAdaptiveThresholds(thresholds, edge);
    CCandidateStore store(Bounds::Lift(kMaxRankedCandidates));
    const double maxMergedPoints = kMergedPointsBeyondImage + working.width() * working.height();
    double numMergedPointsLeft = Bounds::Lift(maxMergedPoints);
    GreyImage binary;
    Candidates arcs;
    for (std::size_t i = 0; i < thresholds.size(); ++i)
    {
        // Thresholds of a bright picture saturate, and the same threshold gives the same arcs.
        if (i == 0 || thresholds[i] != thresholds[i - 1])
        {
            Image::ThresholdAtOrAbove(binary, edge, thresholds[i]);
            FindArcs(arcs, binary);
        }
        if (!EstimateCandidates(store, arcs, discs, numMergedPointsLeft, pupilGreyThreshold))
            break;
    }
    Bounds::Note(Bounds::EBound::kMergedPoints, working.size(), maxMergedPoints,
                 [&] { return Bounds::Lift(maxMergedPoints) - numMergedPointsLeft; });
    store.Rank(contours);
}

void CEdgePupilFinder::CalculateEdgeImageLocalMaxFirst(GreyImage& edge, const GreyImage& working) const
{
    ThinToRidges(edge, CalculateGradient(working));
    EraseReflections(edge, working);
}

void CEdgePupilFinder::CalculateEdgeImageMaskFirst(GreyImage& edge, const GreyImage& working) const
{
    auto gradient = CalculateGradient(working);
    EraseReflections(gradient, working);
    ThinToRidges(edge, gradient);
}

GreyImage CEdgePupilFinder::CalculateGradient(const GreyImage& working) const
{
    GreyImage smoothed;
    CMedianFilter(parameters_.medianSize, parameters_.medianSize).Apply(smoothed, working);
    GreyImage gradient(working.size());
    CGradientFilter::Apply(gradient, smoothed);
    return gradient;
}

void CEdgePupilFinder::EraseReflections(GreyImage& edge, const GreyImage& working) const
{
    const CSpecRegionDilationFilter filter(parameters_.specularThresholdFactor, parameters_.specularMaxRegionSize,
                                           parameters_.specularDilationRadius);
    BinaryImage reflections(working.size());
    filter.Apply(reflections, working);
    Image::ReplaceWhereMasked(edge, reflections, 0);
}

double CEdgePupilFinder::CalculateThreshold(const Image::GreyRange& range) const
{
    const double threshold = Round(range.min + (range.max - range.min) * parameters_.pupilGreyFraction);
    const double upper = std::max(range.min + parameters_.pupilGreyOffset, parameters_.pupilGreyUpperMin);
    return threshold <= parameters_.pupilGreyMin ? parameters_.pupilGreyMin : std::min(threshold, upper);
}

void CEdgePupilFinder::CalculateAdaptiveThresholds(std::vector<unsigned char>& thresholds, const GreyImage& edge) const
{
    // The strengths in range are gathered in one pass and without a branch, as a noisy picture mixes them with the
    // others at random, and then taken in their order, on which the running mean depends.
    const std::size_t numPixels = static_cast<std::size_t>(edge.width()) * edge.height();
    std::vector<unsigned char> inRange(numPixels);
    const unsigned char* const pixels = edge.data();
    unsigned char* const gathered = inRange.data();
    std::size_t numInRange = 0;
    for (std::size_t i = 0; i < numPixels; ++i)
    {
        gathered[numInRange] = pixels[i];
        numInRange += static_cast<std::size_t>(pixels[i] >= kWeakestEdge && pixels[i] <= kStrongestEdge);
    }
    vigra::FindAverageAndVariance<unsigned char> strength;
    for (std::size_t i = 0; i < numInRange; ++i)
        strength(gathered[i]);
    for (const double factor : parameters_.thresholdFactors)
        thresholds.push_back(RoundToGrey(factor * strength.average()));
}

} // namespace Velnor::Segmentation
