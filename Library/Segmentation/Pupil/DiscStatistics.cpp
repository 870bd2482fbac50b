#include "Segmentation/Pupil/DiscStatistics.h"

#include "Segmentation/BoundProbes.h"
#include "Utils/Rasterise.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <limits>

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

/// Discs whose running means are formed side by side, two in each SSE2 register. Each step of one waits some 20 cycles
/// on its division, and a division of two can start every 4 or 5.
constexpr std::size_t kNumLanes = 8;
constexpr std::size_t kLanesPerPair = 2;

/// The discs announced are measured once their pixels fill so many bytes: enough for the lanes to stay full, and far
/// less than the discs that a search may measure, which may come to three working images.
constexpr std::size_t kMaxGatheredLevels = std::size_t{1} << 17;

/// The levels of a disc still to be taken, and the running moments of the dark ones taken, as
/// vigra::FindAverageAndVariance forms them.
struct SDiscLane
{
    std::size_t disc;
    const unsigned char* next;
    const unsigned char* end;
    double count;
    double mean;
    double sumOfSquares; ///< of the differences from the mean
};

/// The running moments of two lanes, with the roundings of vigra::FindAverageAndVariance in each. A level at or above
/// the bright level adds 0 to each moment, which leaves it as it is: no moment is ever -0.
struct SMomentPair
{
    __m128d count;
    __m128d mean;
    __m128d sumOfSquares;

    void Add(__m128d levels, __m128d brightLevel)
    {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d isDark = _mm_cmplt_pd(levels, brightLevel);
        count = _mm_add_pd(count, _mm_and_pd(isDark, one));
        const __m128d difference = _mm_sub_pd(levels, mean);
        const __m128d step = _mm_div_pd(difference, count);
        mean = _mm_add_pd(mean, _mm_and_pd(isDark, step));
        sumOfSquares = _mm_add_pd(sumOfSquares,
                                  _mm_and_pd(isDark, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(count, one), difference), step)));
    }
};

double GetLane(__m128d pair, std::size_t lane)
{
    return _mm_cvtsd_f64(lane == 0 ? pair : _mm_unpackhi_pd(pair, pair));
}

/// Takes `numSteps` levels into each of the first `numLanes` lanes, at most 2 numPairs of them, side by side; each lane
/// takes its own levels in their order, as its mean and variance depend on it. A pair short of a lane repeats the
/// first, and drops what it gives.
template <std::size_t numPairs>
void AddSideBySide(SDiscLane* lanes, std::size_t numLanes, std::size_t numSteps, unsigned char brightLevel)
{
    const __m128d bright = _mm_set1_pd(brightLevel);
    std::array<SMomentPair, numPairs> moments;
    std::array<const unsigned char*, kLanesPerPair * numPairs> levels;
    for (std::size_t pair = 0; pair < numPairs; ++pair)
    {
        const auto& low = lanes[kLanesPerPair * pair];
        const auto& high = lanes[kLanesPerPair * pair + 1 < numLanes ? kLanesPerPair * pair + 1 : 0];
        moments[pair] = {_mm_setr_pd(low.count, high.count), _mm_setr_pd(low.mean, high.mean),
                         _mm_setr_pd(low.sumOfSquares, high.sumOfSquares)};
        levels[kLanesPerPair * pair] = low.next;
        levels[kLanesPerPair * pair + 1] = high.next;
    }
    for (std::size_t step = 0; step < numSteps; ++step)
        for (std::size_t pair = 0; pair < numPairs; ++pair)
            moments[pair].Add(_mm_setr_pd(levels[kLanesPerPair * pair][step], levels[kLanesPerPair * pair + 1][step]),
                              bright);
    for (std::size_t lane = 0; lane < numLanes; ++lane)
    {
        const auto& pair = moments[lane / kLanesPerPair];
        lanes[lane].count = GetLane(pair.count, lane % kLanesPerPair);
        lanes[lane].mean = GetLane(pair.mean, lane % kLanesPerPair);
        lanes[lane].sumOfSquares = GetLane(pair.sumOfSquares, lane % kLanesPerPair);
        lanes[lane].next += numSteps;
    }
}

/// Takes as many levels into each of the first `numLanes` lanes as the shortest of them has left.
void TakeCommonSteps(SDiscLane* lanes, std::size_t numLanes, unsigned char brightLevel)
{
    std::size_t numSteps = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < numLanes; ++i)
        numSteps = std::min<std::size_t>(numSteps, lanes[i].end - lanes[i].next);
    static_assert(kNumLanes == 4 * kLanesPerPair, "a case for each number of pairs");
    switch ((numLanes + 1) / kLanesPerPair)
    {
    case 4:
        AddSideBySide<4>(lanes, numLanes, numSteps, brightLevel);
        break;
    case 3:
        AddSideBySide<3>(lanes, numLanes, numSteps, brightLevel);
        break;
    case 2:
        AddSideBySide<2>(lanes, numLanes, numSteps, brightLevel);
        break;
    default:
        AddSideBySide<1>(lanes, numLanes, numSteps, brightLevel);
        break;
    }
}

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
    MeasureExpected();
    const auto [entry, isNew] = known_.try_emplace({circle.GetX(), circle.GetY(), circle.GetRadius()});
    auto& disc = entry->second;
    if (isNew)
    {
        Gather(circle, disc);
        MeasureExpected();
    }
    else if (!disc.isCounted)
        numExpectedPixels_ -= disc.numPixels;
    if (!disc.isCounted)
        Count(disc);
    statistics = {disc.statistics.meanGrey, disc.statistics.greyDeviation, disc.statistics.specularPercentage,
                  statistics.angularCoverage};
}

void CDiscStatistics::Expect(const Utils::CCircle<int>& circle)
{
    const auto [entry, isNew] = known_.try_emplace({circle.GetX(), circle.GetY(), circle.GetRadius()});
    if (!isNew)
        return;
    Gather(circle, entry->second);
    numExpectedPixels_ += entry->second.numPixels;
    if (levels_.levels.size() >= kMaxGatheredLevels)
        MeasureExpected();
}

void CDiscStatistics::Count(SDisc& disc)
{
    disc.isCounted = true;
    numMeasuredPixels_ += disc.numPixels;
    Bounds::Note(Bounds::EBound::kDiscPixels, working_.size(), GetMaxMeasuredPixels(working_),
                 [&] { return numMeasuredPixels_; });
}

void CDiscStatistics::MeasureExpected()
{
    const auto& discs = expected_;
    // Each lane takes the next disc when its own is done.
    std::array<SDiscLane, kNumLanes> lanes{};
    std::size_t numStarted = 0;
    const auto start = [&](SDiscLane& lane) {
        const unsigned char* const levels = levels_.levels.data();
        lane = {numStarted,
                levels + (numStarted == 0 ? 0 : levels_.ends[numStarted - 1]),
                levels + levels_.ends[numStarted],
                0.0,
                0.0,
                0.0};
        ++numStarted;
    };
    const auto finish = [&](const SDiscLane& lane) {
        auto& disc = *discs[lane.disc];
        const double numBright = disc.numPixels - lane.count;
        disc.statistics = {lane.mean, std::sqrt(lane.sumOfSquares / lane.count),
                           numBright / (numBright + lane.count) * 100.0};
    };

    std::size_t numActive = 0;
    for (; numActive < kNumLanes && numStarted < discs.size(); ++numActive)
        start(lanes[numActive]);
    while (numActive > 0)
    {
        TakeCommonSteps(lanes.data(), numActive, brightLevel_);
        for (std::size_t i = 0; i < numActive;)
        {
            if (lanes[i].next < lanes[i].end)
            {
                ++i;
                continue;
            }
            finish(lanes[i]);
            if (numStarted < discs.size())
                start(lanes[i]);
            else
                lanes[i] = lanes[--numActive];
        }
    }
    expected_.clear();
    levels_.levels.clear();
    levels_.ends.clear();
}

void CDiscStatistics::Gather(const Utils::CCircle<int>& circle, SDisc& disc)
{
    // Bright and dark pixels may come in any order, so that the lanes take both, without a branch.
    auto& levels = levels_.levels;
    const std::size_t first = levels.size();
    Utils::ForEachDiscRow(circle, working_.size(), [&](int y, int left, int right) {
        levels.insert(levels.end(), working_[y] + left, working_[y] + right + 1);
    });
    levels_.ends.push_back(levels.size());
    disc.numPixels = static_cast<double>(levels.size() - first);
    expected_.push_back(&disc);
}

} // namespace Velnor::Segmentation
