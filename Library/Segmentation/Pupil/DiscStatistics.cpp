#include "Segmentation/Pupil/DiscStatistics.h"

#include "Segmentation/BoundProbes.h"
#include "Utils/Rasterise.h"

#include <vigra/inspectimage.hxx>

namespace Velnor::Segmentation
{
namespace
{

/// Of 604 real eyes, on every road, the discs that one search measured held at most 0.72 times the pixels of its
/// working image. A lattice of targets gave 2,184 different discs in a search, which held 26 times them.
constexpr double kMaxMeasuredImages = 4.0;

} // namespace

CDiscStatistics::CDiscStatistics(const GreyImage& working, unsigned char brightLevel)
    : working_(working), brightLevel_(brightLevel),
      maxMeasuredPixels_(Bounds::Lift(kMaxMeasuredImages * working.width() * working.height()))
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
    Utils::CDiscMask(circle, working_.size()).ForEachPixel([&](int x, int y) {
        if (working_(x, y) >= brightLevel_)
            ++numBright;
        else
            dark(working_(x, y));
    });
    numMeasuredPixels_ += numBright + dark.count();
    Bounds::Note(Bounds::EBound::kDiscPixels, working_.size(),
                 kMaxMeasuredImages * working_.width() * working_.height(), [&] { return numMeasuredPixels_; });
    return {dark.average(), std::sqrt(dark.variance()), numBright / (numBright + dark.count()) * 100.0};
}

} // namespace Velnor::Segmentation
