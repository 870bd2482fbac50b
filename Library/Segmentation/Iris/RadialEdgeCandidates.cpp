/*
 * Proposes three positions in a profile where an edge may lie: the best shaped peak, the highest
 * value, and the highest one near the densest cluster. The profile is smoothed first, and the
 * choices are then made among its 15 highest positions, so they may coincide. The ranking order
 * matters, because the later steps take the front as the highest and settle ties by the earlier
 * entry.
 */
#include "Segmentation/Iris/RadialEdgeCandidates.h"

#include "Segmentation/Iris/WindowEdgeLocator.h"
#include "Utils/Signal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Velnor::Segmentation
{
namespace
{

constexpr std::size_t kNumRanked = 15;
constexpr double kMaxHeightLoss = 0.5;

constexpr int kNumClusterBins = 5;
constexpr double kFirstEdgeMargin = 0.0001;
constexpr double kClusterTolerance = 0.1;
constexpr double kWideClusterTolerance = 0.35;
constexpr int kAgreementDistance = 3;

/// The positions of the highest values, highest first. These very exchanges decide the order of equal values.
std::vector<int> RankPositions(const std::vector<double>& profile)
{
    std::vector<int> positions(profile.size());
    std::iota(positions.begin(), positions.end(), 0);
    const std::size_t count = std::min(kNumRanked, positions.size());
    // The values 3, 3, 5 rank as positions 2, 1, 0: bringing 2 to the front sends 0 to the back,
    // where a stable sort would give 2, 0, 1.
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t j = k + 1; j < positions.size(); ++j)
            if (profile[positions[j]] > profile[positions[k]])
                std::swap(positions[k], positions[j]);
    positions.resize(count);
    return positions;
}

/// How much the profile falls on the way up to the peak and rises on the way down from it.
double GetShapeCost(const std::vector<double>& profile, int peak, int reach)
{
    // A steady rise and fall costs 0. For 1, 3, 2, 6, 4, 5 with the peak 6 and a reach of 3, the
    // dip from 3 to 2 and the rise from 4 to 5 cost 1 each.
    double cost = 0.0;
    for (int i = std::max(0, peak - reach); i < peak; ++i)
        cost += std::max(0.0, profile[i] - profile[i + 1]);
    for (int i = peak; i < std::min(static_cast<int>(profile.size()) - 1, peak + reach); ++i)
        cost += std::max(0.0, profile[i + 1] - profile[i]);
    return cost;
}

int FindBestShaped(const std::vector<double>& profile, const std::vector<int>& ranked, int reach)
{
    const int best = *std::min_element(ranked.begin(), ranked.end(), [&](int a, int b) {
        return GetShapeCost(profile, a, reach) < GetShapeCost(profile, b, reach);
    });
    const double highest = profile[ranked.front()];
    // Good shape does not outweigh losing half the height: against a highest value of 10, a peak
    // of 6 is kept, but one of 5 gives way to the highest.
    return (highest - profile[best]) / highest >= kMaxHeightLoss ? ranked.front() : best;
}

int FindNearCluster(const std::vector<double>& profile, const std::vector<int>& ranked, double tolerance)
{
    // Values of 0 or less take no part in finding the cluster; if no others are left, the
    // candidate is position 0.
    std::vector<int> rising;
    rising.reserve(ranked.size());
    std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(rising), [&](int p) { return profile[p] > 0.0; });
    if (rising.empty())
        return 0;

    // The highest peak near the cluster's middle one, which is near itself at the least.
    const int middle = FindNearest(ranked, GetDensestBinCentre(rising, kNumClusterBins, kFirstEdgeMargin));
    // The tolerance is relative, so it widens with the position. Around 40, position 44 passes at
    // 0.1 with 4 / 45, but 45 fails with 5 / 46.
    return *std::find_if(ranked.begin(), ranked.end(), [&](int position) {
        return std::abs(position - middle) / (std::max(position, middle) + 1.0) <= tolerance;
    });
}

} // namespace

std::array<int, 3> FindEdgeCandidates(std::vector<double> profile, int shapeReach, bool tolerantCluster)
{
    // The steps below read the front of the ranking, which an empty profile would not have.
    if (profile.empty())
        return {};
    Utils::SmoothMovingAverage(profile, 3);
    const auto ranked = RankPositions(profile);

    const int highest = ranked.front();
    const int bestShaped = FindBestShaped(profile, ranked, shapeReach);
    // Less than 3 positions apart, the first two candidates nearly coincide, and the third may
    // then lie farther from the cluster's middle.
    const bool isWide = tolerantCluster && std::abs(bestShaped - highest) < kAgreementDistance;
    return {bestShaped, highest, FindNearCluster(profile, ranked, isWide ? kWideClusterTolerance : kClusterTolerance)};
}

} // namespace Velnor::Segmentation
