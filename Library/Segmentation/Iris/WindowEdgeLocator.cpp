#include "Segmentation/Iris/WindowEdgeLocator.h"

#include "Segmentation/GreyHistogram.h"
#include "Utils/Signal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

constexpr SPeakRules kHistogramPeakRules{7, 5.0, 20};
constexpr double kPeakFraction = 0.1;
constexpr int kNumSaturatedLevels = 5; ///< a peak among them does not set the scale for the others
constexpr int kDarkestPeak = 10;

constexpr int kFirstSpan = 15;
constexpr int kSecondSpan = 7;
constexpr int kMaxSpan = 50;

constexpr int kNumEdgeBins = 10;
constexpr double kMinEdgeFraction = 0.8;
constexpr double kMaxEdgeFraction = 1.2;

/// A smoothed histogram with its peaks.
struct SModes
{
    SModes() = default;

    explicit SModes(std::vector<double> smoothed) : histogram(std::move(smoothed)) { CountPeaks(); }

    /// `smoother` keeps its storage.
    void Smooth(SModes& smoother, int span) const
    {
        SmoothMovingAverage(histogram, span, smoother.histogram);
        smoother.CountPeaks();
    }

    void CountPeaks()
    {
        first = second = 0; // as for a new histogram, since the peaks that do not exist leave them
        count = CountHistogramPeaks(histogram, first, second);
    }

    std::vector<double> histogram;
    int first = 0;
    int second = 0;
    int count = 0;
};

SModes SmoothAndShiftDown(const std::vector<double>& histogram, int span)
{
    std::vector<double> smoothed;
    SmoothMovingAverage(histogram, span, smoothed);
    smoothed.erase(smoothed.begin());
    smoothed.push_back(0.0);
    return SModes(std::move(smoothed));
}

/// Smooths again and again, ever wider, while there are more than two peaks.
/// A step that would leave fewer than two is replaced by one of the previous span, if there is one.
SModes ReduceToTwoPeaks(SModes modes)
{
    SModes smoother; // the two swap their storage from step to step
    for (int span = 3; modes.count > 2 && span - 2 < kMaxSpan; span += 2)
    {
        modes.Smooth(smoother, span);
        if (smoother.count < 2 && span > 3)
        {
            modes.Smooth(smoother, span - 2);
            return smoother;
        }
        std::swap(modes, smoother);
    }
    return modes;
}

/// The grey level between iris and sclera: the bottom of the valley between the histogram's first two peaks.
std::optional<int> FindThreshold(const GreyImage& window)
{
    const auto histogram = CountGreyLevels(window);
    auto modes = SmoothAndShiftDown(histogram, kFirstSpan);
    if (modes.count < 2)
        modes = SmoothAndShiftDown(histogram, kSecondSpan);
    modes = ReduceToTwoPeaks(std::move(modes));
    if (modes.count < 2)
        return std::nullopt;
    const auto levels = modes.histogram.begin();
    return static_cast<int>(std::min_element(levels + modes.first, levels + modes.second) - levels);
}

template <typename Predicate>
void KeepIf(std::vector<int>& values, Predicate keep)
{
    values.erase(std::remove_if(values.begin(), values.end(), std::not_fn(keep)), values.end());
}

} // namespace

int FindEdgeInWindow(const GreyImage& window)
{
    const auto threshold = FindThreshold(window);
    if (!threshold)
        return 0;
    auto edges = FindRisingEdges(window, *threshold);
    const int rough = GetDensestValue(edges, kNumEdgeBins);
    KeepIf(edges, [=](int row) {
        return row > std::ceil(kMinEdgeFraction * rough) && row < std::ceil(kMaxEdgeFraction * rough);
    });
    return GetDensestValue(std::move(edges), kNumEdgeBins);
}

int CountHistogramPeaks(const std::vector<double>& histogram, int& first, int& second)
{
    const int numLevels = static_cast<int>(histogram.size());
    auto peaks = FindPeakCandidates(histogram.data(), numLevels, kHistogramPeakRules);
    DropLowPeaks(peaks, kPeakFraction, numLevels - kNumSaturatedLevels);

    int count = 0;
    for (const auto& peak : peaks)
    {
        if (peak.index < kDarkestPeak)
            continue;
        if (++count <= 2)
            (count == 1 ? first : second) = peak.index;
    }
    return count;
}

std::vector<int> FindRisingEdges(const GreyImage& window, int threshold)
{
    const auto findRise = [&](int column) {
        for (int row = 2; row < window.height() - 1; ++row)
            if (window(column, row - 1) <= threshold && window(column, row) > threshold)
                return row;
        return 0;
    };
    std::vector<int> edges;
    edges.reserve(std::max<std::ptrdiff_t>(window.width() - 2, 0));
    for (int column = 1; column < window.width() - 1; ++column)
        edges.push_back(findRise(column));
    return edges;
}

int GetDensestValue(std::vector<int> values, int bins)
{
    KeepIf(values, [](int value) { return value > 0; });
    return values.empty() ? 0 : FindNearest(values, GetDensestBinCentre(values, bins, 0.0));
}

double GetDensestBinCentre(const std::vector<int>& values, int maxBins, double firstEdgeMargin)
{
    const int bins = std::min(maxBins, static_cast<int>(values.size()));
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    if (low == high)
    {
        low -= std::floor(bins / 2.0) + 0.5;
        high += std::ceil(bins / 2.0) - 0.5;
    }
    const double width = (high - low) / bins;
    const auto lowerEdge = [=](int bin) { return bin == 0 ? low - firstEdgeMargin : low + bin * width; };

    // A value on an edge belongs to the bin below it.
    std::vector<int> counts(bins);
    for (const int value : values)
    {
        int bin = 0;
        while (bin + 1 < bins && value > lowerEdge(bin + 1))
            ++bin;
        ++counts[bin];
    }
    return lowerEdge(static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin())) + width / 2;
}

int FindNearest(const std::vector<int>& values, double target)
{
    return *std::min_element(values.begin(), values.end(),
                             [=](int a, int b) { return std::abs(a - target) < std::abs(b - target); });
}

} // namespace Velnor::Segmentation
