#include "Utils/Signal.h"

#include "Utils/UtilsError.h"
#include "Utils/WideRegisters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <type_traits>

namespace Velnor::Utils
{
namespace
{

template <typename T>
double SortAndTakeMiddle(T* values, int count)
{
    std::sort(values, values + count);
    const int lower = (count - 1) / 2;
    const int upper = count / 2;
    return (static_cast<double>(values[lower]) + values[upper]) * 0.5;
}

double GetMiddleOfThree(double a, double b, double c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

template <typename Predicate>
int CountIf(const double* values, int count, Predicate predicate)
{
    int matches = 0;
    for (int i = 0; i < count; ++i)
        matches += static_cast<int>(predicate(values[i]));
    return matches;
}

/// Moves the matching values to the front, without a branch, and returns their number.
template <typename Predicate>
int KeepIf(double* values, int count, Predicate predicate)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const double value = values[i];
        values[kept] = value;
        kept += static_cast<int>(predicate(value));
    }
    return kept;
}

bool IsHighestNearby(const double* data, int count, int i, int reach)
{
    return std::none_of(data + std::max(i - reach, 0), data + std::min(i + reach + 1, count),
                        [&](double value) { return value > data[i]; });
}

/// Two adjacent samples, which SSE2 loads, compares, adds or divides at once. Samples lie at any offset, and a pair is
/// aligned to 16 bytes as its type is: so it is copied in and out, which compiles to an unaligned load or store.
using SamplePair = double __attribute__((vector_size(16)));

SamplePair LoadPair(const double* values)
{
    SamplePair pair;
    std::memcpy(&pair, values, sizeof(pair));
    return pair;
}

/// One bit for each of up to 64 steps between samples.
using StepBits = unsigned long long;
constexpr int kStepsPerWord = 64;

/// The lanes of a comparison of sample pairs, as bits 0 and 1.
StepBits GetLaneBits(decltype(SamplePair{} < SamplePair{}) lanes)
{
    using Lanes = double __attribute__((vector_size(16)));
    return static_cast<StepBits>(__builtin_ia32_movmskpd(reinterpret_cast<Lanes>(lanes)));
}

/// Bit k is set in `rises` if the step from sample k to the next rises, and in `holds` if it does not fall: a NaN
/// step falls.
struct SSteps
{
    StepBits rises = 0;
    StepBits holds = 0;
};

/// The steps from the first `numSteps` samples, at most 64, to their next ones.
SSteps CompareSteps(const double* data, int numSteps)
{
    SSteps steps;
    int step = 0;
    for (; step + 4 <= numSteps; step += 4)
    {
        const SamplePair at = LoadPair(data + step);
        const SamplePair next = LoadPair(data + step + 1);
        const SamplePair atLater = LoadPair(data + step + 2);
        const SamplePair nextLater = LoadPair(data + step + 3);
        steps.rises |= (GetLaneBits(at < next) | GetLaneBits(atLater < nextLater) << 2) << step;
        steps.holds |= (GetLaneBits(at <= next) | GetLaneBits(atLater <= nextLater) << 2) << step;
    }
    for (; step < numSteps; ++step)
    {
        steps.rises |= StepBits{data[step] < data[step + 1]} << step;
        steps.holds |= StepBits{data[step] <= data[step + 1]} << step;
    }
    return steps;
}

constexpr int kVectorsPerBlock = 8; ///< of windows summed side by side, several in each register

/// The means of the windows of `span` values that start at values[0], values[1], ..., as many as `numVectors` of
/// `Lanes` hold.
template <typename Lanes, int numVectors>
void AverageWindowsSideBySide(const double* values, int span, double* means)
{
    // Samples lie at any offset, and vectors are aligned as their type is: so they are copied in and out, which
    // compiles to unaligned loads and stores.
    constexpr int kNumLanes = sizeof(Lanes) / sizeof(double);
    Lanes sums[numVectors] = {};
    for (int term = 0; term < span; ++term)
        for (int vector = 0; vector < numVectors; ++vector)
        {
            Lanes terms;
            std::memcpy(&terms, values + kNumLanes * vector + term, sizeof(terms));
            sums[vector] += terms;
        }
    const Lanes divisor = Lanes{} + static_cast<double>(span);
    for (int vector = 0; vector < numVectors; ++vector)
    {
        const Lanes averages = sums[vector] / divisor;
        std::memcpy(means + kNumLanes * vector, &averages, sizeof(averages));
    }
}

#if VELNOR_HAS_AVX2_FORMS
/// Four adjacent samples, in the registers of AVX2.
using SampleQuad = double __attribute__((vector_size(32)));

/// The first windows of AverageFullWindows, in blocks of the registers of AVX2; returns how many it took.
VELNOR_WITH_AVX2 int AverageQuadBlocks(const double* values, int numWindows, int span, double* means)
{
    constexpr int kWindowsPerBlock = 4 * kVectorsPerBlock;
    int window = 0;
    for (; window + kWindowsPerBlock <= numWindows; window += kWindowsPerBlock)
        AverageWindowsSideBySide<SampleQuad, kVectorsPerBlock>(values + window, span, means + window);
    return window;
}
#endif

/// The means of the `numWindows` windows of `span` values that start at values[0], values[1], ...; with `wide`, most of
/// them in the registers of AVX2.
void AverageFullWindows(const double* values, int numWindows, int span, double* means, bool wide)
{
    // Each window is summed from its left end and then divided. A running sum, or weighting each term, rounds
    // differently, and that moves the iris of some eyes by a pixel. So windows side by side keep their sums in lanes
    // of their own, and each adds its terms in order.
    int window = 0;
#if VELNOR_HAS_AVX2_FORMS
    if (wide)
        window = AverageQuadBlocks(values, numWindows, span, means);
#else
    static_cast<void>(wide);
#endif
    for (; window + 2 * kVectorsPerBlock <= numWindows; window += 2 * kVectorsPerBlock)
        AverageWindowsSideBySide<SamplePair, kVectorsPerBlock>(values + window, span, means + window);
    for (; window + 2 <= numWindows; window += 2)
        AverageWindowsSideBySide<SamplePair, 1>(values + window, span, means + window);
    if (window < numWindows)
    {
        double sum = 0.0;
        for (int term = 0; term < span; ++term)
            sum += values[window + term];
        means[window] = sum / span;
    }
}

/// The means of the first 1, 3, 5, ... values.
template <typename Source, typename Destination>
void AverageGrowingWindows(Source source, Destination destination, int numWindows)
{
    double sum = 0.0;
    for (int i = 0; i < 2 * numWindows - 1; ++i)
    {
        sum += source[i];
        if (i % 2 == 0)
            destination[i / 2] = sum / (i + 1);
    }
}

/// Eight keys, which SSE2 compares at once.
using KeyBlock = std::int16_t __attribute__((vector_size(16)));

constexpr int kKeysPerBlock = 8;
constexpr int kKeysPerTurn = 2 * kKeysPerBlock; ///< of the loop that counts keys; they are padded to whole turns
constexpr int kMaxKeyBits = 15;
constexpr int kMaxMedianKeys = 1 << kMaxKeyBits; ///< so that the sum of a block's counts fits 16 bits
constexpr std::int16_t kPaddingKey = std::numeric_limits<std::int16_t>::max();
static_assert(kPaddingKey == (1 << kMaxKeyBits) - 1);

/// Blocks are stored as keys, and loaded and stored whole, since the heap of some platforms does not align them.
KeyBlock LoadBlock(const std::int16_t* keys)
{
    KeyBlock block;
    std::memcpy(&block, keys, sizeof(block));
    return block;
}

/// The lanes are counts, at most kMaxMedianKeys in all.
int SumLanes(const KeyBlock& counts)
{
    // A multiplication adds up the four lanes of a half in its top 16 bits.
    constexpr std::uint64_t kLaneOnes = 0x0001000100010001U;
    constexpr int kTopLaneShift = 48;
    std::uint64_t halves[2];
    std::memcpy(halves, &counts, sizeof(halves));
    return static_cast<int>(((halves[0] + halves[1]) * kLaneOnes) >> kTopLaneShift);
}

/// Counting and comparing keys eight at a time, in the registers of SSE2.
struct SKeyBlocks
{
    /// The number of keys below the limit. `size` counts the keys with their padding.
    template <typename Size>
    static int CountBelow(const std::int16_t* keys, Size size, int limit)
    {
        // Counting the keys not below the limit lets the comparison overwrite the loaded block instead of a copy. Two
        // blocks a turn halve the overhead of the loop.
        const KeyBlock lastBelow = KeyBlock{} + static_cast<std::int16_t>(limit - 1);
        KeyBlock numNotBelow{};
        KeyBlock numNotBelowInSecond{};
        for (std::size_t i = 0; i < size; i += kKeysPerTurn)
        {
            numNotBelow -= LoadBlock(keys + i) > lastBelow; // a lane not below is -1
            numNotBelowInSecond -= LoadBlock(keys + i + kKeysPerBlock) > lastBelow;
        }
        return static_cast<int>(size) - SumLanes(numNotBelow + numNotBelowInSecond);
    }

    /// The highest key below the limit; -1 if there is none.
    template <typename Size>
    static int GetHighestBelow(const std::int16_t* keys, Size size, int limit)
    {
        const KeyBlock limits = KeyBlock{} + static_cast<std::int16_t>(limit);
        KeyBlock highest = KeyBlock{} - 1;
        for (std::size_t i = 0; i < size; i += kKeysPerBlock)
        {
            const KeyBlock block = LoadBlock(keys + i);
            const KeyBlock isBelow = block < limits;
            const KeyBlock candidate = (block & isBelow) | ~isBelow; // -1 unless below
            const KeyBlock isHigher = candidate > highest;
            highest = (candidate & isHigher) | (highest & ~isHigher);
        }
        std::array<std::int16_t, kKeysPerBlock> lanes;
        std::memcpy(lanes.data(), &highest, sizeof(highest));
        return *std::max_element(lanes.begin(), lanes.end());
    }

    /// The index of the first key equal to the given one, which must be among them.
    static int Find(const std::int16_t* keys, int key)
    {
        const KeyBlock sought = KeyBlock{} + static_cast<std::int16_t>(key);
        for (int i = 0;; i += kKeysPerBlock)
        {
            const KeyBlock isEqual = LoadBlock(keys + i) == sought;
            std::uint64_t halves[2];
            std::memcpy(halves, &isEqual, sizeof(halves));
            constexpr int kBitsPerKey = 16;
            constexpr int kKeysPerHalf = kKeysPerBlock / 2;
            if (halves[0] != 0)
                return i + __builtin_ctzll(halves[0]) / kBitsPerKey;
            if (halves[1] != 0)
                return i + kKeysPerHalf + __builtin_ctzll(halves[1]) / kBitsPerKey;
        }
    }
};

#if VELNOR_HAS_AVX2_FORMS
/// The same, sixteen keys at a time, in the registers of AVX2.
struct SWideKeyBlocks
{
    static constexpr std::size_t kKeysPerWideBlock = 16;

    VELNOR_AVX2 static __m256i Load(const std::int16_t* keys)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys));
    }

    template <typename Size>
    VELNOR_AVX2 static int CountBelow(const std::int16_t* keys, Size size, int limit)
    {
        // The comparisons of two blocks are packed into bytes, whose top bits are counted: the count waits on fewer
        // steps than sums in lanes, and the search of the middle ranks waits on it.
        const __m256i lastBelow = _mm256_set1_epi16(static_cast<std::int16_t>(limit - 1));
        int numNotBelow = 0;
        std::size_t i = 0;
        for (; i + 2 * kKeysPerWideBlock <= size; i += 2 * kKeysPerWideBlock)
        {
            const __m256i first = _mm256_cmpgt_epi16(Load(keys + i), lastBelow);
            const __m256i second = _mm256_cmpgt_epi16(Load(keys + i + kKeysPerWideBlock), lastBelow);
            numNotBelow +=
                __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(first, second))));
        }
        if (i < size) // keys are padded to whole turns, of one block here
            numNotBelow += __builtin_popcount(static_cast<unsigned>(
                               _mm256_movemask_epi8(_mm256_cmpgt_epi16(Load(keys + i), lastBelow)))) /
                           2;
        return static_cast<int>(size) - numNotBelow;
    }

    template <typename Size>
    VELNOR_AVX2 static int GetHighestBelow(const std::int16_t* keys, Size size, int limit)
    {
        const __m256i limits = _mm256_set1_epi16(static_cast<std::int16_t>(limit));
        const __m256i none = _mm256_set1_epi16(-1);
        __m256i highest = none;
        for (std::size_t i = 0; i < size; i += kKeysPerWideBlock)
        {
            const __m256i block = Load(keys + i);
            const __m256i isBelow = _mm256_cmpgt_epi16(limits, block);
            highest =
                _mm256_max_epi16(highest, _mm256_or_si256(block, _mm256_xor_si256(isBelow, none))); // -1 unless below
        }
        std::array<std::int16_t, kKeysPerWideBlock> lanes;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.data()), highest);
        return *std::max_element(lanes.begin(), lanes.end());
    }

    VELNOR_AVX2 static int Find(const std::int16_t* keys, int key)
    {
        constexpr int kBytesPerKey = 2;
        const __m256i sought = _mm256_set1_epi16(static_cast<std::int16_t>(key));
        for (int i = 0;; i += kKeysPerWideBlock)
            if (const auto isEqual =
                    static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Load(keys + i), sought)));
                isEqual != 0)
                return i + __builtin_ctz(isEqual) / kBytesPerKey;
    }
};
#endif

/// Of each set of keys, `size` apart, the indices of the keys at the two middle ranks of its first `count`, each below
/// 2^numKeyBits; of the first `numSets` sets.
template <typename Blocks, typename Size>
CMedianKeys::SMiddles SelectMiddleKeys(const std::int16_t* keys, Size size, int count, int numKeyBits, int numSets)
{
    // The upper middle key is the greatest key that no more keys lie below than its rank, found bit by bit. The number
    // of steps is fixed, and each takes the greater key without a branch. Each step waits for the one before, so
    // the sets take their steps side by side.
    const int upperRank = count / 2;
    std::array<int, CMedianKeys::kNumSets> upperKeys{};
    for (int bit = numKeyBits - 1; bit >= 0; --bit)
        for (int set = 0; set < CMedianKeys::kNumSets; ++set)
        {
            const int candidate = upperKeys[set] | (1 << bit);
            upperKeys[set] =
                Blocks::CountBelow(keys + set * size, size, candidate) <= upperRank ? candidate : upperKeys[set];
        }

    CMedianKeys::SMiddles middles;
    for (int set = 0; set < numSets; ++set)
    {
        const int upperKey = upperKeys[set];
        int lowerKey = upperKey;
        if (count % 2 == 0)
        {
            // The lower middle key is less than the upper one only if exactly as many keys lie below that as its
            // rank.
            const int highestBelow = Blocks::GetHighestBelow(keys + set * size, size, upperKey);
            lowerKey = Blocks::CountBelow(keys + set * size, size, upperKey) == upperRank ? highestBelow : upperKey;
        }
        middles[set] = {Blocks::Find(keys + set * size, lowerKey), Blocks::Find(keys + set * size, upperKey)};
    }
    return middles;
}

/// Up to this many turns, the size is made a constant, so that the compiler unrolls the loops over the keys: that
/// saves a fifth of the work for the 80 keys of the iris boundary finder.
constexpr std::size_t kMaxUnrolledTurns = 8;

template <typename Blocks, std::size_t kNumTurns = 1>
CMedianKeys::SMiddles SelectMiddleKeysOfAnySize(const std::int16_t* keys, std::size_t size, int count, int numKeyBits,
                                                int numSets)
{
    if constexpr (kNumTurns <= kMaxUnrolledTurns)
    {
        if (size == kNumTurns * kKeysPerTurn)
            return SelectMiddleKeys<Blocks>(keys, std::integral_constant<std::size_t, kNumTurns * kKeysPerTurn>{},
                                            count, numKeyBits, numSets);
        return SelectMiddleKeysOfAnySize<Blocks, kNumTurns + 1>(keys, size, count, numKeyBits, numSets);
    }
    else
        return SelectMiddleKeys<Blocks>(keys, size, count, numKeyBits, numSets);
}

#if VELNOR_HAS_AVX2_FORMS
/// The same, sixteen keys at a time.
VELNOR_WITH_AVX2 CMedianKeys::SMiddles SelectMiddleKeysWide(const std::int16_t* keys, std::size_t size, int count,
                                                            int numKeyBits, int numSets)
{
    return SelectMiddleKeysOfAnySize<SWideKeyBlocks>(keys, size, count, numKeyBits, numSets);
}
#endif

constexpr int kNumDifferences = 2 * CWeightedDifferenceKeys::kMaxDifference + 1;
constexpr int kMaxWeights = kMaxMedianKeys / kNumDifferences; ///< so that every product can have its own key

// Products are first sorted into buckets of 1/32 of a grey level. Weights that are multiples of 1/30, as those of a
// linear fade over 30 columns nearly are, leave at most one such multiple in a bucket, so that most buckets hold at
// most one product, and the others the few products that are equal to such a multiple or differ in the last bits.
constexpr int kBucketsPerLevel = 32;
constexpr int kNumBuckets = kBucketsPerLevel * CWeightedDifferenceKeys::kMaxDifference + 1;

/// Monotonic in the product, and in [0, kNumBuckets) for products in [0, kMaxDifference].
int GetBucket(double product)
{
    return static_cast<int>(product * kBucketsPerLevel);
}

/// The indices of the products in ascending order of their values: a counting sort by bucket, then a sort within each
/// bucket that holds more than one. It costs about a tenth of a sort of them all at once.
std::vector<int> OrderProducts(const std::vector<double>& products)
{
    std::vector<int> bucketEnds(kNumBuckets);
    for (const double product : products)
        ++bucketEnds[GetBucket(product)];
    std::partial_sum(bucketEnds.begin(), bucketEnds.end(), bucketEnds.begin());

    // Filled from the back, each bucket's end moves to its start, which is the end of the bucket before.
    std::vector<int> order(products.size());
    for (int i = static_cast<int>(products.size()) - 1; i >= 0; --i)
        order[--bucketEnds[GetBucket(products[i])]] = i;
    const auto isLess = [&](int a, int b) { return products[a] < products[b]; };
    for (int bucket = 0; bucket < kNumBuckets; ++bucket)
    {
        const int start = bucketEnds[bucket];
        const int end = bucket + 1 < kNumBuckets ? bucketEnds[bucket + 1] : static_cast<int>(products.size());
        if (end - start > 1)
            std::sort(order.begin() + start, order.begin() + end, isLess);
    }
    return order;
}

} // namespace

CMedianKeys::CMedianKeys(int count, int keyLimit)
    : count_(count), setSize_((count + kKeysPerTurn - 1) / kKeysPerTurn * kKeysPerTurn),
      keys_(static_cast<std::size_t>(kNumSets) * setSize_, kPaddingKey)
{
    if (count < 1 || count > kMaxMedianKeys || keyLimit < 1 || keyLimit > kMaxMedianKeys)
        VELNOR_THROW(CUtilsError, "A median takes 1 to 32768 keys, each below 32768");
    while ((1 << numKeyBits_) < keyLimit)
        ++numKeyBits_;
}

CMedianKeys::SMiddles CMedianKeys::SelectMiddle(int numSets) const
{
    return SelectMiddle(numSets, HasAvx2());
}

CMedianKeys::SMiddles CMedianKeys::SelectMiddle(int numSets, bool wide) const
{
#if VELNOR_HAS_AVX2_FORMS
    if (wide)
        return SelectMiddleKeysWide(keys_.data(), setSize_, count_, numKeyBits_, numSets);
#else
    static_cast<void>(wide);
#endif
    return SelectMiddleKeysOfAnySize<SKeyBlocks>(keys_.data(), setSize_, count_, numKeyBits_, numSets);
}

CWeightedDifferenceKeys::CWeightedDifferenceKeys(std::vector<double> weights) : weights_(std::move(weights))
{
    std::sort(weights_.begin(), weights_.end());
    weights_.erase(std::unique(weights_.begin(), weights_.end()), weights_.end());
    if (weights_.empty() || static_cast<int>(weights_.size()) > kMaxWeights || !(weights_.front() > 0.0) ||
        !(weights_.back() <= 1.0))
        VELNOR_THROW(CUtilsError, "Weights of differences must lie in (0, 1], and be few");

    // Only the products of positive differences are ranked: -d * w is -(d * w) exactly, so those of negative ones
    // mirror them about that of 0.
    std::vector<double> products; // of the differences from 1 on, for each weight in turn
    products.reserve(weights_.size() * kMaxDifference);
    for (const double weight : weights_)
        for (int difference = 1; difference <= kMaxDifference; ++difference)
            products.push_back(difference * weight);
    std::vector<int> ranks(products.size()); // among the different positive products
    int rank = -1;
    const auto order = OrderProducts(products);
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        if (i == 0 || products[order[i]] != products[order[i - 1]])
            ++rank;
        ranks[order[i]] = rank;
    }

    const int keyOfZero = rank + 1;
    keyLimit_ = 2 * keyOfZero + 1;
    keys_.resize(weights_.size() * kNumDifferences);
    for (std::size_t weight = 0; weight < weights_.size(); ++weight)
    {
        std::int16_t* const keys = keys_.data() + weight * kNumDifferences + kMaxDifference;
        const int* const ranksOfWeight = ranks.data() + weight * kMaxDifference - 1;
        keys[0] = static_cast<std::int16_t>(keyOfZero);
        for (int difference = 1; difference <= kMaxDifference; ++difference)
        {
            keys[difference] = static_cast<std::int16_t>(keyOfZero + 1 + ranksOfWeight[difference]);
            keys[-difference] = static_cast<std::int16_t>(keyOfZero - 1 - ranksOfWeight[difference]);
        }
    }
}

const std::int16_t* CWeightedDifferenceKeys::GetKeysOfWeight(double weight) const
{
    const auto found = std::lower_bound(weights_.begin(), weights_.end(), weight);
    if (found == weights_.end() || *found != weight)
        VELNOR_THROW(CUtilsError, "Keys asked for a weight that they were not made for");
    return keys_.data() + (found - weights_.begin()) * kNumDifferences + kMaxDifference;
}

int Median(int* values, int count)
{
    return static_cast<int>(SortAndTakeMiddle(values, count));
}

double Median(double* values, int count)
{
    return SortAndTakeMiddle(values, count);
}

// Quickselect that counts and copies instead of exchanging. Grey differences are noisy and often equal, so the branches
// of std::nth_element are mispredicted most of the time.
double SelectMedian(double* values, int count)
{
    const bool isOdd = count % 2 == 1;
    int rank = count / 2;
    double below = std::numeric_limits<double>::lowest(); // the greatest value dropped at the low end
    for (;;)
    {
        const double pivot = GetMiddleOfThree(values[0], values[count / 2], values[count - 1]);
        const auto isLess = [=](double value) { return value < pivot; };
        const auto isGreater = [=](double value) { return value > pivot; };
        const int numLess = CountIf(values, count, isLess);
        if (rank < numLess)
        {
            count = KeepIf(values, count, isLess);
            continue;
        }
        const int numUpToPivot = count - CountIf(values, count, isGreater);
        if (rank >= numUpToPivot)
        {
            count = KeepIf(values, count, isGreater);
            rank -= numUpToPivot;
            below = pivot;
            continue;
        }
        if (isOdd || rank > numLess)
            return pivot;
        if (KeepIf(values, count, isLess) > 0)
            below = *std::max_element(values, values + numLess);
        return (below + pivot) * 0.5;
    }
}

void SmoothMovingAverage(std::vector<double>& values, int span)
{
    std::vector<double> smoothed;
    SmoothMovingAverage(values, span, smoothed);
    values.swap(smoothed);
}

void SmoothMovingAverage(const std::vector<double>& values, int span, std::vector<double>& smoothed)
{
    const int count = static_cast<int>(values.size());
    const int half = span / 2;
    const int numFullWindows = count - 2 * half;

    // The full and the growing windows write every element between them.
    smoothed.resize(count);
    if (numFullWindows > 0)
        AverageFullWindows(values.data(), numFullWindows, span, smoothed.data() + half, HasAvx2());

    const int numEndWindows = std::min(half, (count + 1) / 2);
    AverageGrowingWindows(values.begin(), smoothed.begin(), numEndWindows);
    AverageGrowingWindows(values.rbegin(), smoothed.rbegin(), numEndWindows);
}

std::vector<SPeak> FindPeakCandidates(const double* data, int count, const SPeakRules& rules)
{
    // The slope, the sign of the step to the next sample, falls at a sample that is entered by a rise and not left by
    // one, or entered by a step that does not fall and left by one that does. The steps from 64 samples are compared
    // at once, and the samples at which the slope falls are taken from a word of bits. The last sample, whose step is
    // flat, follows a rule of its own.
    std::vector<SPeak> peaks;
    // Room for a peak at every other sample and at the last, which is the most that rules rejecting equal neighbours
    // keep: grown one by one, the vector was moved several times a call.
    peaks.reserve(std::max(count, 0) / 2 + 1);
    std::optional<SPeak> previous;
    const int numSteps = count - 1;
    StepBits roseInto = 0; // bit 0: the step into the first sample of a word rises
    StepBits heldInto = 0; // bit 0: ... does not fall
    for (int first = 0; first < numSteps; first += kStepsPerWord)
    {
        const int numWordSteps = std::min(kStepsPerWord, numSteps - first);
        const SSteps steps = CompareSteps(data + first, numWordSteps);
        StepBits falls =
            (((steps.rises << 1) | roseInto) & ~steps.rises) | (((steps.holds << 1) | heldInto) & ~steps.holds);
        if (numWordSteps < kStepsPerWord)
            falls &= (StepBits{1} << numWordSteps) - 1;
        roseInto = steps.rises >> (kStepsPerWord - 1);
        heldInto = steps.holds >> (kStepsPerWord - 1);
        for (; falls != 0; falls &= falls - 1)
        {
            const int i = first + __builtin_ctzll(falls);
            if (!IsHighestNearby(data, count, i, rules.reach))
                continue;
            const SPeak peak{i, data[i]};
            const bool repeats = previous && std::abs(peak.value - previous->value) < rules.sameHeight &&
                                 i - previous->index < rules.sameDistance;
            if (!repeats)
                peaks.push_back(peak);
            previous = peak; // also a rejected one
        }
    }
    if (count > 1 && data[count - 1] > data[count - 2])
        peaks.push_back({count - 1, data[count - 1]});
    return peaks;
}

void DropLowPeaks(std::vector<SPeak>& peaks, double factor, int referenceEnd)
{
    double highest = 0.0;
    for (const auto& peak : peaks)
        if (peak.index < referenceEnd)
            highest = std::max(highest, peak.value);
    const auto isLow = [&](const SPeak& peak) { return peak.value <= factor * highest; };
    peaks.erase(std::remove_if(peaks.begin(), peaks.end(), isLow), peaks.end());
}

std::vector<SPeak> FindPeaks(const double* data, int count, double factor)
{
    constexpr SPeakRules kProfileRules{2, 1.0, 20};
    auto peaks = FindPeakCandidates(data, count, kProfileRules);
    DropLowPeaks(peaks, factor, count);
    return peaks;
}

} // namespace Velnor::Utils
