#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Medians, smoothing and peak picking of one-dimensional signals.
namespace Velnor::Utils
{

/// Sorts the values and returns the middle one, or the mean of the middle two, which the int form truncates.
/// There must be at least one value, and all must be numbers.
int Median(int* values, int count);
double Median(double* values, int count);

/// The same result as Median, but faster. It overwrites the values.
double SelectMedian(double* values, int count);

/// Keys of several sets of `count` values each: integers in [0, keyLimit) that sort as the values do, equal values
/// sharing one. Their medians count keys below a limit, eight at a time or sixteen with AVX2, instead of comparing
/// values: noisy values are often equal, and the branches of a comparing selection are then mispredicted most of the
/// time.
class CMedianKeys
{
public:
    /// The number of sets, whose medians are taken together, as each alone would mostly wait for its counts.
    static constexpr int kNumSets = 4;

    /// At most 2^15 keys below 2^15 in a set. The caller sets every key of the sets whose medians it asks for.
    CMedianKeys(int count, int keyLimit);

    std::int16_t& operator()(int set, int i) { return keys_[set * setSize_ + i]; }

    /// For each set: the indices of values at the two middle ranks, the same one for an odd count. The median is the
    /// mean of those two values, as Median computes it. Only the first `numSets` sets are given; the others may hold
    /// any keys.
    using SMiddles = std::array<std::pair<int, int>, kNumSets>;
    SMiddles SelectMiddle(int numSets) const;

    /// The same, with the keys compared sixteen at a time in the registers of AVX2 or not, which gives the same
    /// indices; `wide` needs HasAvx2.
    SMiddles SelectMiddle(int numSets, bool wide) const;

private:
    int count_;
    int setSize_;                    ///< keys with padding: whole pairs of blocks, with keys that no limit lies above
    int numKeyBits_ = 0;             ///< every key lies below 2^numKeyBits_
    std::vector<std::int16_t> keys_; ///< a set after the other
};

/// Keys, for CMedianKeys, of grey differences in [-255, 255] times one of a few weights: the products sort as their
/// keys do, and equal products share one, also of different weights.
class CWeightedDifferenceKeys
{
public:
    static constexpr int kMaxDifference = 255;

    /// Weights in (0, 1], at most 64 different ones. The keys take 1 KB for each, and 44 cost about a million
    /// instructions to make.
    explicit CWeightedDifferenceKeys(std::vector<double> weights);

    /// All keys lie below this.
    int GetKeyLimit() const { return keyLimit_; }

    /// The keys of a weight given to the constructor, indexed by the difference, from -kMaxDifference to its opposite.
    const std::int16_t* GetKeysOfWeight(double weight) const;

private:
    std::vector<double> weights_;    ///< ascending, each once
    std::vector<std::int16_t> keys_; ///< those of each weight in turn, by ascending difference
    int keyLimit_ = 0;
};

/// A centred moving average of odd span, whose window shrinks symmetrically towards both ends.
void SmoothMovingAverage(std::vector<double>& values, int span);

/// The same average of `values` into `smoothed`, another vector, whose storage is reused.
void SmoothMovingAverage(const std::vector<double>& values, int span, std::vector<double>& smoothed);

struct SPeak
{
    int index;
    double value;
};

struct SPeakRules
{
    int reach;         ///< no sample this near to a peak may be higher
    double sameHeight; ///< a peak repeats the one before it if their heights differ by less than this
    int sameDistance;  ///< ... and their positions by less than this
};

/// The samples at which the slope falls, except those that the rules reject, in ascending order.
/// The rules do not apply to the last sample, which is a peak whenever the signal rises into it.
std::vector<SPeak> FindPeakCandidates(const double* data, int count, const SPeakRules& rules);

/// Keeps the peaks higher than `factor` times the highest one that lies before `referenceEnd` (at least 0).
void DropLowPeaks(std::vector<SPeak>& peaks, double factor, int referenceEnd);

/// The peaks of an edge profile that are higher than `factor` times the highest, in ascending order.
std::vector<SPeak> FindPeaks(const double* data, int count, double factor);

} // namespace Velnor::Utils
