#include "Utils/Signal.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Velnor::Utils
{
namespace
{

template <typename T>
double SortAndTakeMiddle(T* values, int count)
{
    std::sort(values, values + count);
    return (static_cast<double>(values[(count - 1) / 2]) + values[count / 2]) * 0.5;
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

double SelectMedian(double* values, int count)
{
    double* const upper = values + count / 2;
    std::nth_element(values, upper, values + count);
    return count % 2 == 1 ? *upper : (*std::max_element(values, upper) + *upper) * 0.5;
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
