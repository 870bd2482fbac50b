/*
 * Builds the bin edges, and turns the counts into frequencies and entropy. The edges let a value
 * find its bin even where the header's direct guess fails.
 */
#include "Statistics/HistogramFunctor.h"

#include "Statistics/StatisticsError.h"
#include "Utils/Numeric.h"

namespace Velnor::Statistics
{
namespace
{

constexpr double kWidthTolerance = 1e-5;

} // namespace

template <typename T>
CHistogramFunctor<T>::CHistogramFunctor(const T& min, const T& max, unsigned bins) : counts_(bins), edges_{min}
{
    if (max < min)
        VELNOR_THROW(CStatisticsError, "Min value must be <= max value");

    // The values 0 to 255 in 64 bins give a width of 4; in 100 bins they give 2.56, which is
    // refused.
    const double width = (static_cast<double>(max) - min + 1.0) / bins;
    if (std::abs(Utils::Round(width) - width) > kWidthTolerance)
        VELNOR_THROW(CStatisticsError, "Cannot create integral type histogram with non-integral valued bin widths");
    for (unsigned i = 1; i < bins; ++i)
        edges_.push_back(static_cast<T>(min + i * Utils::Round(width)));
    // The last edge is max itself, as max + 1 may not fit into T. A value equal to max therefore
    // fails the quick test in GetBin and goes to SearchBin.
    edges_.push_back(max);
}

template <typename T>
unsigned CHistogramFunctor<T>::SearchBin(const T& value) const
{
    // Only inner edges are searched, so values beyond the ends land in the outer bins.
    const auto firstInner = edges_.begin() + 1;
    return static_cast<unsigned>(std::upper_bound(firstInner, edges_.end() - 1, value) - firstInner);
}

template <typename T>
std::vector<double> CHistogramFunctor<T>::GetFrequencies() const
{
    std::vector<double> frequencies(counts_.begin(), counts_.end());
    for (double& frequency : frequencies)
        frequency /= total_;
    return frequencies;
}

template <typename T>
double CHistogramFunctor<T>::GetEntropy() const
{
    const double toBaseTwo = 1.0 / std::log(2.0);
    double entropy = 0.0;
    for (const double p : GetFrequencies())
        if (p > 0.0)
            entropy += std::log(p) * p * toBaseTwo;
    return entropy;
}

template class CHistogramFunctor<unsigned char>;
template class CHistogramFunctor<int>;

} // namespace Velnor::Statistics
