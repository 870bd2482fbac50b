#include "Segmentation/Pupil/DiscStatistics.h"

#include "Segmentation/BoundProbes.h"
#include "Utils/Rasterise.h"

#include <vigra/inspectimage.hxx>

namespace Velnor::Segmentation
{
namespace
{

/// A search measures discs of at most 3 times the pixels of its working image, and 140,000 more: a small working image
/// needs more of its own pixels than a large one. Of 1,731 real images, on every road, the discs of one search held at
/// most 4.22 times a working image of 55 by 55 (12,757 pixels), 3.95 times one of 110 by 105 (45,674) and 1.58 times
/// one of 220 by 219 (76,032), all of ISO masked images, and 0.80 times one of 640 by 480 (245,516) of an image
/// enlarged to 1000 by 750: the bound is 3.7 times their need at least. A lattice of targets gave 2,184 different discs
/// in a search, which held 26 times its working image.
constexpr double kMaxMeasuredImages = 3.0;
constexpr double kMeasuredPixelsBeyondImages = 140000.0;

double GetMaxMeasuredPixels(const GreyImage& working)
{
    return kMaxMeasuredImages * working.width() * working.height() + kMeasuredPixelsBeyondImages;
}

} // namespace

CDiscStatistics::CDiscStatistics(const GreyImage& working, unsigned char brightLevel)
    : working_(working), brightLevel_(brightLevel), maxMeasuredPixels_(Bounds::Lift(GetMaxMeasuredPixels(working)))
{}

void CDiscStatistics::CalculateRegionStatistics(SCandidateStatistics& statistics, const Utils::CCircle<int>& circle)
{
    const auto [entry, isNew] = known_.try_emplace({circle.GetX(), circle.GetY(), circle.GetRadius()});
    auto& disc = entry->second;
    if (isNew)
        disc = Measure(circle);
    statistics = {disc.meanGrey, disc.greyDeviation, disc.specularPercentage, statistics.angularCoverage};
}

SCandidateStatistics CDiscStatistics::Measure(const Utils::CCircle<int>& circle)
{
    vigra::FindAverageAndVariance<unsigned char> dark;
    double numBright = 0.0;
    Utils::ForEachDiscPixel(circle, working_.size(), [&](int x, int y) {
        if (working_(x, y) >= brightLevel_)
            ++numBright;
        else
            dark(working_(x, y));
    });
    numMeasuredPixels_ += numBright + dark.count();
    Bounds::Note(Bounds::EBound::kDiscPixels, working_.size(), GetMaxMeasuredPixels(working_),
                 [&] { return numMeasuredPixels_; });
    return {dark.average(), std::sqrt(dark.variance()), numBright / (numBright + dark.count()) * 100.0};
}

} // namespace Velnor::Segmentation
