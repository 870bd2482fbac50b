#include "Utils/Signal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

/// The sign of the step from sample i to the next; 0 at the last sample.
int GetSlope(const double* data, int count, int i)
{
    if (i + 1 >= count || data[i + 1] == data[i])
        return 0;
    return data[i + 1] > data[i] ? 1 : -1;
}

bool IsHighestNearby(const double* data, int count, int i, int reach)
{
    return std::none_of(data + std::max(i - reach, 0), data + std::min(i + reach + 1, count),
                        [&](double value) { return value > data[i]; });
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

} // namespace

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
    const int count = static_cast<int>(values.size());
    const int half = span / 2;
    const int numFullWindows = count - 2 * half;

    // Each window is summed from its left end and then divided. A running sum, or weighting each term, rounds
    // differently, and that moves the iris of some eyes by a pixel.
    std::vector<double> smoothed(count);
    for (int term = 0; term < span; ++term)
        for (int i = 0; i < numFullWindows; ++i)
            smoothed[half + i] += values[i + term];
    for (double& sum : smoothed)
        sum /= span;

    const int numEndWindows = std::min(half, (count + 1) / 2);
    AverageGrowingWindows(values.begin(), smoothed.begin(), numEndWindows);
    AverageGrowingWindows(values.rbegin(), smoothed.rbegin(), numEndWindows);
    values.swap(smoothed);
}

std::vector<SPeak> FindPeakCandidates(const double* data, int count, const SPeakRules& rules)
{
    std::vector<SPeak> peaks;
    std::optional<SPeak> previous;
    for (int i = 1; i < count; ++i)
    {
        if (GetSlope(data, count, i) >= GetSlope(data, count, i - 1))
            continue;
        const SPeak peak{i, data[i]};
        if (i == count - 1)
            peaks.push_back(peak);
        else if (IsHighestNearby(data, count, i, rules.reach))
        {
            const bool repeats = previous && std::abs(peak.value - previous->value) < rules.sameHeight &&
                                 i - previous->index < rules.sameDistance;
            if (!repeats)
                peaks.push_back(peak);
            previous = peak; // also a rejected one
        }
    }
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
