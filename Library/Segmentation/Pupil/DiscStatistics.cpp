#include "Segmentation/Pupil/DiscStatistics.h"

#include "Utils/Rasterise.h"

#include <vigra/inspectimage.hxx>

namespace Velnor::Segmentation
{

void CDiscStatistics::CalculateRegionStatistics(SCandidateStatistics& statistics, const Utils::CCircle<int>& circle)
{
    const auto [entry, isNew] = known_.try_emplace({circle.GetX(), circle.GetY(), circle.GetRadius()});
    auto& disc = entry->second;
    if (isNew)
        disc = Measure(circle);
    statistics = {disc.meanGrey, disc.greyDeviation, disc.specularPercentage, statistics.angularCoverage};
}

SCandidateStatistics CDiscStatistics::Measure(const Utils::CCircle<int>& circle) const
{
    vigra::FindAverageAndVariance<unsigned char> dark;
    double numBright = 0.0;
    Utils::CDiscMask(circle, working_.size()).ForEachPixel([&](int x, int y) {
        if (working_(x, y) >= brightLevel_)
            ++numBright;
        else
            dark(working_(x, y));
    });
    return {dark.average(), std::sqrt(dark.variance()), numBright / (numBright + dark.count()) * 100.0};
}

} // namespace Velnor::Segmentation
