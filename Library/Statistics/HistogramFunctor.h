#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velnor::Statistics
{

/// A histogram with bins of equal, whole width that is fed one value at a time. T is unsigned char or int.
/// Values beyond either end count in the bin at that end.
template <typename T>
class CHistogramFunctor
{
public:
    /// @throws CStatisticsError if max < min, or if the max - min + 1 values do not divide evenly among the bins
    CHistogramFunctor(const T& min, const T& max, unsigned bins);

    unsigned GetBin(const T& value) const
    {
        // Bins of width 1 are the rule, and need no search.
        const auto guess = static_cast<std::uint64_t>(std::int64_t{value} - edges_.front());
        if (guess < counts_.size() && edges_[guess] <= value && value < edges_[guess + 1])
            return static_cast<unsigned>(guess);
        return SearchBin(value);
    }

    void operator()(const T& value)
    {
        ++counts_[GetBin(value)];
        ++total_;
    }

    const std::vector<unsigned>& GetCounts() const { return counts_; }
    std::vector<double> GetFrequencies() const;

    /// The sum of p log2(p), without the usual change of sign: 0 for one value, -8 for 256 equally frequent ones.
    double GetEntropy() const;

private:
    unsigned SearchBin(const T& value) const;

    unsigned total_ = 0;
    std::vector<unsigned> counts_;
    std::vector<T> edges_; ///< one more than there are bins
};

} // namespace Velnor::Statistics
