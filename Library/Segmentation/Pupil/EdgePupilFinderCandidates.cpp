// How CEdgePupilFinder collects, merges, judges and ranks its candidates.

#include "Segmentation/Pupil/EdgePupilFinder.h"

#include "ImageFilter/ContourCircleFinder.h"
#include "Segmentation/BoundProbes.h"
#include "Utils/CircleFitting.h"

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

/// The contour circle finder ends its scan of an edge image after this many arcs, each of which is then compared with
/// each other. Of 1,731 real images, on every road, no edge image gave more than 104, in a working image of 640 by 480
/// of an image enlarged to 1000 by 750, and none of an ISO image more than 12; one of a lattice of targets gave 751.
constexpr std::size_t kMaxArcs = 512;

} // namespace

void CEdgePupilFinder::FindArcs(Candidates& arcs, const GreyImage& binary) const
{
    ImageFilter::CContourCircleFinder finder;
    finder.SetMinCircularity(-1.0); // open arcs count too
    finder.SetMaxFitError(parameters_.maxFitError);
    finder.SetRadiusRange(parameters_.minPupilRadius, parameters_.maxPupilRadius);
    finder.SetMinContourSize(parameters_.minContourSize);
    finder.SetSmallCircleLimits(parameters_.smallCircleRadius, parameters_.smallCircleFitError);
    finder.SetMaxCircles(Bounds::Lift(kMaxArcs));
    finder.Find(arcs, binary);
    Bounds::Note(Bounds::EBound::kArcs, binary.size(), kMaxArcs, [&] { return arcs.size(); });
}

/// Returns false once the discs have cost as much as the search may spend on them.
bool CEdgePupilFinder::EstimateCandidates(CCandidateStore& store, const Candidates& found, CDiscStatistics& discs,
                                          double& numMergedPointsLeft, double pupilGreyThreshold) const
{
    Candidates merged;
    MergeCircleCandidates(merged, found, numMergedPointsLeft);
    const std::initializer_list<const Candidates*> lists{&found, &merged};

    // The discs that the judging below measures are announced first, so that they are measured together; the budget
    // runs out at the same candidate in both passes.
    const auto coverages = AnnounceDiscs(lists, discs);
    auto coverage = coverages.begin();
    for (const auto* candidates : lists)
        for (const auto& candidate : *candidates)
        {
            if (discs.IsSpent())
                return false;
            const auto circle = CircleToInt(candidate.circle);
            SCandidateStatistics statistics;
            statistics.angularCoverage = *coverage++;
            if (CheckCandidateRegion(statistics, discs, circle, pupilGreyThreshold))
                store.Add(statistics.meanGrey / statistics.angularCoverage, candidate);
        }
    return true;
}

std::vector<int> CEdgePupilFinder::AnnounceDiscs(std::initializer_list<const Candidates*> lists,
                                                 CDiscStatistics& discs) const
{
    std::vector<int> coverages;
    std::size_t numCandidates = 0;
    for (const auto* candidates : lists)
        numCandidates += candidates->size();
    coverages.reserve(numCandidates);
    for (const auto* candidates : lists)
        for (const auto& candidate : *candidates)
        {
            if (discs.IsSpentWhenExpected())
                return coverages;
            const auto circle = CircleToInt(candidate.circle);
            coverages.push_back(candidate.contour.GetAngularCoverage(circle.GetCentre()));
            if (HasEnoughCoverage(coverages.back(), circle.GetRadius()))
                discs.Expect(circle);
        }
    return coverages;
}

void CEdgePupilFinder::MergeCircleCandidates(Candidates& merged, const Candidates& found, double& numPointsLeft) const
{
    // Most arcs have no partner, and are never measured.
    std::vector<std::optional<int>> coverages(found.size());
    const auto isLong = [&](std::size_t arc) {
        if (!coverages[arc])
            coverages[arc] = found[arc].contour.GetAngularCoverage(found[arc].circle.GetCentre());
        return coverages[arc] > parameters_.minMergeCoverage;
    };

    merged.clear();
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j)
            if (found[i].circle.IsNear(found[j].circle, parameters_.mergeDistance) && isLong(i) && isLong(j))
            {
                const double numPoints = found[i].contour.GetNumPoints() + found[j].contour.GetNumPoints();
                if (numPoints > numPointsLeft)
                    return;
                numPointsLeft -= numPoints;
                AppendMerged(merged, found[i], found[j]);
            }
}

/// Appends the circle through both arcs, if it fits them well.
void CEdgePupilFinder::AppendMerged(Candidates& merged, const SCircleCandidate& first,
                                    const SCircleCandidate& second) const
{
    CContour<int> points;
    points.Reserve(first.contour.GetNumPoints() + second.contour.GetNumPoints()); // kept, if accepted
    points.Append(first.contour);
    points.Append(second.contour);
    const auto circle = TryToFitCircle(points);
    if (!circle)
        return;

    const double radius = circle->GetRadius();
    const double maxError =
        radius >= parameters_.mergedRadiusSplit ? parameters_.maxMergedRmsLarge : parameters_.maxMergedRmsSmall;
    if (radius >= parameters_.minMergedRadius && radius <= parameters_.maxPupilRadius &&
        points.GetRmsDistance(*circle) < maxError)
        merged.push_back({*circle, std::move(points)});
}

bool CEdgePupilFinder::CheckCandidateRegion(SCandidateStatistics& statistics, CDiscStatistics& discs,
                                            const CCircle<int>& circle, double pupilGreyThreshold) const
{
    if (!HasEnoughCoverage(statistics.angularCoverage, circle.GetRadius()))
        return false;
    discs.CalculateRegionStatistics(statistics, circle);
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

} // namespace Velnor::Segmentation
