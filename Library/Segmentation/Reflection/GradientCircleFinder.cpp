/*
 * Turns a grey image into a list of bright round spots. Edges are taken from a gradient image,
 * circles are fitted to their contours, and the candidates are then judged by the grey levels of
 * the original image. The limits set beforehand are handed to a new contour finder in each search,
 * so no result is carried over to the next one.
 */
#include "Segmentation/Reflection/GradientCircleFinder.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/ContourCircleFinder.h"
#include "ImageFilter/GradientFilter.h"
#include "Utils/Rasterise.h"

#include <map>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// A spot's mean must exceed this fraction of the image's brightest level.
constexpr double kBrightFraction = 0.65;

} // namespace

void CGradientCircleFinder::SetRadiusRange(double minimum, double maximum)
{
    minRadius_ = minimum;
    maxRadius_ = maximum;
}

void CGradientCircleFinder::Find(Circles& circles, const GreyView& image) const
{
    circles.clear();
    GreyImage gradient(image.size());
    ImageFilter::CGradientFilter::Apply(gradient, image);
    GreyImage edges;
    Image::ThresholdAtOrAbove(edges, gradient,
                              RoundToGrey(Image::GetGreyRange(MakeView(gradient)).max * thresholdFactor_));

    ImageFilter::CContourCircleFinder finder;
    finder.SetMinCircularity(minCircularity_);
    finder.SetRadiusRange(minRadius_, maxRadius_);
    std::vector<SCircleCandidate> found;
    finder.Find(found, edges);

    Circles candidates;
    for (const auto& candidate : found)
        candidates.push_back(candidate.circle);
    SelectBrightCircles(circles, candidates, image);
}

void CGradientCircleFinder::SelectBrightCircles(Circles& circles, const Circles& candidates, const GreyView& image)
{
    // The limit follows the image: with a brightest level of 200 it is 130, and a spot whose mean
    // is exactly 130 is dropped.
    const double threshold = Round(Image::GetGreyRange(image).max * kBrightFraction);
    // Sorts by rising variance, which puts the evenest spots first. A plain map would lose one of
    // two spots with equal variance.
    std::multimap<double, CCircle<double>> byVariance;
    for (const auto& candidate : candidates)
    {
        vigra::FindAverageAndVariance<unsigned char> grey;
        CDiscMask(TruncateCircle(candidate), image.size()).ForEachPixel([&](int x, int y) { grey(image(x, y)); });
        if (grey.average() > threshold)
            byVariance.emplace(grey.variance(), candidate);
    }
    for (const auto& entry : byVariance)
        circles.push_back(entry.second);
}

} // namespace Velnor::Segmentation
