// How CEdgePupilFinder collects, merges, judges and ranks its candidates.

#include "Segmentation/Pupil/EdgePupilFinder.h"

#include "ImageFilter/ContourCircleFinder.h"
#include "Utils/CircleFitting.h"
#include "Utils/Rasterise.h"

namespace Velnor::Segmentation
{

using namespace Utils;

void CEdgePupilFinder::EstimateCandidates(CandidateStore& store, const GreyImage& binary, const GreyImage& working,
                                          const GreyImage& bright, double pupilGreyThreshold) const
{
    ImageFilter::CContourCircleFinder finder;
    finder.SetMinCircularity(-1.0); // open arcs count too
    finder.SetMaxFitError(parameters_.maxFitError);
    finder.SetRadiusRange(parameters_.minPupilRadius, parameters_.maxPupilRadius);
    finder.SetMinContourSize(parameters_.minContourSize);
    finder.SetSmallCircleLimits(parameters_.smallCircleRadius, parameters_.smallCircleFitError);
    Candidates found;
    finder.Find(found, binary);

    Candidates refined;
    RefineCircleCandidates(refined, found);
    for (auto& candidate : refined)
    {
        const auto circle = CircleToInt(candidate.circle);
        SCandidateStatistics statistics;
        statistics.angularCoverage = candidate.contour.GetAngularCoverage(circle.GetCentre());
        if (CheckCandidateRegion(statistics, working, bright, circle, pupilGreyThreshold))
            store.emplace(statistics.meanGrey / statistics.angularCoverage, std::move(candidate));
    }
}

void CEdgePupilFinder::RefineCircleCandidates(Candidates& refined, const Candidates& found) const
{
    const auto isLongArc = [&](const SCircleCandidate& arc) {
        return arc.contour.GetAngularCoverage(arc.circle.GetCentre()) > parameters_.minMergeCoverage;
    };

    refined = found;
    for (auto first = found.begin(); first != found.end(); ++first)
        for (auto second = std::next(first); second != found.end(); ++second)
            if (first->circle.IsNear(second->circle, parameters_.mergeDistance) && isLongArc(*first) &&
                isLongArc(*second))
                AppendMerged(refined, *first, *second);
}

/// Appends the circle through both arcs, if it fits them well.
void CEdgePupilFinder::AppendMerged(Candidates& refined, const SCircleCandidate& first,
                                    const SCircleCandidate& second) const
{
    auto points = first.contour;
    points.Append(second.contour);
    auto merged = TryToFitCircle(std::move(points));
    if (!merged)
        return;

    const double radius = merged->circle.GetRadius();
    const double maxError =
        radius >= parameters_.mergedRadiusSplit ? parameters_.maxMergedRmsLarge : parameters_.maxMergedRmsSmall;
    if (radius >= parameters_.minMergedRadius && radius <= parameters_.maxPupilRadius &&
        merged->contour.GetRmsDistance(merged->circle) < maxError)
        refined.push_back(std::move(*merged));
}

bool CEdgePupilFinder::CheckCandidateRegion(SCandidateStatistics& statistics, const GreyImage& working,
                                            const GreyImage& bright, const CCircle<int>& circle,
                                            double pupilGreyThreshold) const
{
    if (!HasEnoughCoverage(statistics.angularCoverage, circle.GetRadius()))
        return false;
    CalculateRegionStatistics(statistics, working, bright, circle);
    return statistics.meanGrey <= pupilGreyThreshold && statistics.greyDeviation <= parameters_.maxGreyDeviation &&
           statistics.specularPercentage <= parameters_.maxSpecularPercentage;
}

bool CEdgePupilFinder::HasEnoughCoverage(int coverage, int radius) const
{
    constexpr int kClassWithInclusiveLimit = 2;
    const auto& limits = parameters_.radiusClassLimits;
    const auto radiusClass = std::upper_bound(limits.begin(), limits.end(), radius) - limits.begin();
    const int minimum = parameters_.minCoverage[radiusClass];
    return radiusClass == kClassWithInclusiveLimit ? coverage >= minimum : coverage > minimum;
}

/// Without a dark pixel in the disc the deviation is not a number, and fails every test.
void CEdgePupilFinder::CalculateRegionStatistics(SCandidateStatistics& statistics, const GreyImage& working,
                                                 const GreyImage& bright, const CCircle<int>& circle)
{
    vigra::FindAverageAndVariance<unsigned char> dark;
    double numBright = 0.0;
    CDiscMask(circle, working.size()).ForEachPixel([&](int x, int y) {
        if (bright(x, y) != 0)
            ++numBright;
        else
            dark(working(x, y));
    });
    statistics.meanGrey = dark.average();
    statistics.greyDeviation = std::sqrt(dark.variance());
    statistics.specularPercentage = numBright / (numBright + dark.count()) * 100.0;
}

void CEdgePupilFinder::RankCandidates(Contours& contours, const CandidateStore& store)
{
    contours.clear();
    if (store.empty())
        return;
    contours.push_back(store.begin()->second.contour);

    std::multimap<double, const CContour<int>*> others;
    for (auto entry = std::next(store.begin()); entry != store.end(); ++entry)
        others.emplace(entry->first / entry->second.circle.GetRadius(), &entry->second.contour);
    for (const auto& entry : others)
        contours.push_back(*entry.second);
}

} // namespace Velnor::Segmentation
