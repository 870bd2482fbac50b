/*
 * Tests medians by sorting, by selection and by integer keys, then moving averages and peak
 * finding. Small literal cases show the rules, and generated noise goes through both the tested
 * function and a plain reference. A weighted median takes three steps: a table turns each
 * difference and weight into a key, the selector returns the indices of the middle keys, and the
 * caller forms the median from the values at those indices. Results are compared for exact
 * equality, so the order of additions and products counts.
 */
#include "Utils/Signal.h"
#include "Support/Testing.h"
#include "Utils/UtilsError.h"
#include "Utils/WideRegisters.h"

#include <algorithm>

using namespace Velnor::Utils;
using ::testing::ElementsAre;

TEST(Median, SortsAndTruncatesForInts)
{
    int values[] = {5, 1, 4, 1};
    // The middle pair 1 and 4 averages to 2.5, which is cut to 2 for ints. The array is left
    // sorted.
    EXPECT_EQ(Median(values, 4), 2);
    EXPECT_THAT(values, ElementsAre(1, 1, 4, 5));
}

TEST(Median, SelectingEqualsSorting)
{
    for (int count = 1; count <= 90; ++count)
        for (const int spread : {0, 1, 5, 255})
        {
            const auto noise = Synthetic::MakeNoise(count, 1, count, 0, spread).pixels;
            std::vector<double> selected(noise.begin(), noise.end());
            // Copied before the selection runs, so that both functions start from the same order.
            auto sorted = selected;
            ASSERT_EQ(SelectMedian(selected.data(), count), Median(sorted.data(), count)) << count << " " << spread;
        }
}

TEST(Median, OfKeysPicksTheMiddleRanksOfEachSet)
{
    constexpr int kNumSets = CMedianKeys::kNumSets;
    for (const int keyLimit : {1, 2, 511, 1 << 15})
        for (const int count : {1, 2, 3, 15, 16, 17, 80, 81, 1000})
            for (const int numSets : {1, kNumSets})
            {
                const auto noise = Synthetic::MakeNoise(count, 2 * kNumSets, keyLimit + count).pixels;
                CMedianKeys keys(count, keyLimit);
                std::vector<std::vector<int>> sorted(numSets, std::vector<int>(count));
                for (int set = 0; set < numSets; ++set)
                {
                    // Each set draws on two runs of count values: the first gives the key, the
                    // second adds 0 or 1 to it.
                    const unsigned char* const noiseOfSet = noise.data() + 2 * set * count;
                    // At a limit of 32768, noise 0 scales to -16384 and noise 255 to 48896;
                    // clamping brings them to 0 and 32767, the largest std::int16_t.
                    for (int i = 0; i < count; ++i)
                    {
                        // Keys crowd both ends of their range, and ties are common.
                        const int key = std::clamp(
                            noiseOfSet[i] * keyLimit / 128 - keyLimit / 2 + noiseOfSet[count + i] % 2, 0, keyLimit - 1);
                        keys(set, i) = static_cast<std::int16_t>(key);
                        sorted[set][i] = key;
                    }
                    std::sort(sorted[set].begin(), sorted[set].end());
                }
                // Without AVX2 this runs the narrow path twice. Selecting must leave the keys
                // usable in place, because the second run and the checks read the same object.
                for (const bool wide : {false, HasAvx2()})
                {
                    const auto middles = keys.SelectMiddle(numSets, wide);
                    for (int set = 0; set < numSets; ++set)
                    {
                        // These are indices, not keys. With ties either of several equal entries
                        // may be named, so the keys behind the indices are compared. For 80 keys
                        // the ranks are 39 and 40, for 81 both are 40.
                        const auto [lower, upper] = middles[set];
                        ASSERT_EQ(keys(set, lower), sorted[set][(count - 1) / 2])
                            << keyLimit << " " << count << " " << set << " " << wide;
                        ASSERT_EQ(keys(set, upper), sorted[set][count / 2])
                            << keyLimit << " " << count << " " << set << " " << wide;
                    }
                }
            }
    EXPECT_ERROR(CUtilsError, "1 to 32768 keys", CMedianKeys(0, 1));
    // A limit of 32768 is still accepted above, as it makes 32767 the highest key.
    EXPECT_ERROR(CUtilsError, "below 32768", CMedianKeys(1, (1 << 15) + 1));
}

namespace
{

/// Weights that fade over 30 columns as the iris boundary finder's do, in its two forms, which differ in the last bit
/// for some columns; and full weight.
std::vector<double> MakeFadingWeights()
{
    constexpr int kFadeColumns = 30;
    std::vector<double> weights;
    for (int j = 0; j < kFadeColumns; ++j)
    {
        // Each form yields 1.0 once, at the first and at the last j, so full weight is in the
        // table too. The smallest weight is about 1 / 30, still above 0.
        weights.push_back(1.0 - j / static_cast<double>(kFadeColumns));
        weights.push_back((j + 1) / static_cast<double>(kFadeColumns));
    }
    return weights;
}

} // namespace

TEST(Median, WeightedDifferencesSortAsTheirKeys)
{
    const auto weights = MakeFadingWeights();
    const CWeightedDifferenceKeys table(weights);
    constexpr int kMax = CWeightedDifferenceKeys::kMaxDifference;
    std::vector<std::pair<double, int>> products; // and their keys
    // The keys of a weight are indexed from -kMax to kMax, so a negative difference is a valid
    // index.
    for (const double weight : weights)
        for (int difference = -kMax; difference <= kMax; ++difference)
            products.emplace_back(difference * weight, table.GetKeysOfWeight(weight)[difference]);
    std::sort(products.begin(), products.end());
    ASSERT_EQ(products.front().second, 0);
    ASSERT_EQ(products.back().second, table.GetKeyLimit() - 1);
    // In order of their products, the keys must count up without gaps: equal products share a key,
    // and the next larger product has the next one. This is what lets integer comparisons stand in
    // for comparing products.
    for (std::size_t i = 1; i < products.size(); ++i)
    {
        const auto& [value, key] = products[i];
        const auto& [previousValue, previousKey] = products[i - 1];
        ASSERT_EQ(key, previousKey + (value == previousValue ? 0 : 1)) << value << " " << previousValue;
    }

    // Weights are looked up exactly: 0.5 + 1e-9 is close to the 15 / 30 in the table, but not in
    // it.
    EXPECT_ERROR(CUtilsError, "not made for", table.GetKeysOfWeight(0.5 + 1e-9));
    EXPECT_ERROR(CUtilsError, "lie in (0, 1]", CWeightedDifferenceKeys({0.5, 0.0}));
    EXPECT_ERROR(CUtilsError, "lie in (0, 1]", CWeightedDifferenceKeys({1.5}));
}

namespace
{

struct SWeightedDifferences
{
    // Runs parallel to the weights: entry i of both belongs to the same sample.
    std::vector<int> differences;
    std::vector<double> weights;
};

/// Rises as the iris boundary finder weighs them: differences of a spread, or at the full one of the extreme grey
/// levels only, each of full weight or, with `allFading` or every third, of a fading one.
SWeightedDifferences MakeRises(int count, int spread, bool allFading, const std::vector<double>& fadingWeights)
{
    const auto noise = Synthetic::MakeNoise(count, 3, count + spread, 0, spread).pixels;
    SWeightedDifferences rises{std::vector<int>(count), std::vector<double>(count)};
    for (int i = 0; i < count; ++i)
    {
        // Gives 255, -255 or, where the second noise value is divisible by 3, 0.
        const int extreme = (noise[i] % 2 == 0 ? 255 : -255) * static_cast<int>(noise[count + i] % 3 != 0);
        rises.differences[i] = spread == 255 ? extreme : noise[i] - noise[count + i];
        const bool isFading = allFading || i % 3 == 0;
        // Only weights that the table holds may appear, because the key lookup throws for others;
        // 1.0 is one of them.
        rises.weights[i] = isFading ? fadingWeights[noise[2 * count + i] % fadingWeights.size()] : 1.0;
    }
    return rises;
}

} // namespace

TEST(Median, OfWeightedDifferencesByKeysEqualsSorting)
{
    const auto weights = MakeFadingWeights();
    const CWeightedDifferenceKeys table(weights);
    for (const int count : {1, 2, 3, 79, 80, 81, 256})
        for (const int spread : {0, 1, 5, 255})
            for (const bool allFading : {false, true})
            {
                const auto [differences, columnWeights] = MakeRises(count, spread, allFading, weights);
                CMedianKeys keys(count, table.GetKeyLimit());
                std::vector<double> sorted(count);
                for (int i = 0; i < count; ++i)
                {
                    keys(0, i) = table.GetKeysOfWeight(columnWeights[i])[differences[i]];
                    sorted[i] = differences[i] * columnWeights[i];
                }
                const auto [lower, upper] = keys.SelectMiddle(1)[0];
                // For an odd count both indices carry the same product p, and (p + p) * 0.5 gives
                // p back. Tied entries may differ in difference and weight, but not in product, so
                // it does not matter which one was selected.
                const double median =
                    (differences[lower] * columnWeights[lower] + differences[upper] * columnWeights[upper]) * 0.5;
                ASSERT_EQ(median, Median(sorted.data(), count)) << count << " " << spread << " " << allFading;
            }
}

TEST(MovingAverage, ShrinksItsWindowAtTheEndsAndSumsBeforeItDivides)
{
    const auto smooth = [](std::vector<double> values, int span) {
        SmoothMovingAverage(values, span);
        return values;
    };
    EXPECT_THAT(smooth({1, 2, 6, 1}, 3), ElementsAre(1, 3, 3, 1));
    // Index 1 has one neighbour on its left, so its window shrinks from five to three: (1 + 2 + 6)
    // / 3 = 3. Index 2 has the full window, 15 / 5 = 3, and the end samples stay as they are.
    EXPECT_THAT(smooth({1, 2, 6, 1, 5, 6}, 5), ElementsAre(1, 3, 3, 4, 4, 6));
    EXPECT_THAT(smooth({4, 9}, 3), ElementsAre(4, 9));
    // Dividing each term by 3 before adding could round differently.
    EXPECT_EQ(smooth({1, 1, 3}, 3)[1], 5.0 / 3);

    std::vector<double> reused(9, -1.0); // longer, and stale
    // The output must take the length of the input, 6 instead of 9, and keep none of its old
    // values.
    SmoothMovingAverage({1, 2, 6, 1, 5, 6}, 5, reused);
    EXPECT_THAT(reused, ElementsAre(1, 3, 3, 4, 4, 6));
}

TEST(Peaks, FollowTheRules)
{
    // Two equal peaks among zeros, the second of which must still fall within the 40 samples. At a
    // distance of 19 only the first is reported, at 20 both are.
    const auto twins = [](int distance) {
        std::vector<double> data(40);
        data[3] = data[3 + distance] = 9;
        return data;
    };
    const struct
    {
        const char* what;
        std::vector<double> data;
        double factor;
        std::vector<int> peaks;
    } cases[] = {
        {"two peaks", {0, 1, 5, 1, 0, 0, 3, 0}, 0.5, {2, 6}},
        {"one too low", {0, 1, 5, 1, 0, 0, 3, 0}, 0.7, {2}},
        {"a higher sample two away", {0, 3, 0, 5, 0, 0}, 0.1, {3}},
        {"near twins", twins(19), 0.1, {3}},
        {"far twins", twins(20), 0.1, {3, 23}},
        {"a rise into the last sample", {0, 9, 0, 2}, 0.1, {1, 3}},
        {"nothing above 0", {-5, -1, -5, -5}, 0.1, {}},
    };
    for (const auto& test : cases)
    {
        std::vector<int> indices;
        for (const auto& peak : FindPeaks(test.data.data(), static_cast<int>(test.data.size()), test.factor))
            indices.push_back(peak.index);
        EXPECT_EQ(indices, test.peaks) << test.what;
    }
}

namespace
{

std::vector<double> MakeCounts(int count, unsigned seed, int spread)
{
    const auto noise = Synthetic::MakeNoise(count, 1, seed, 0, spread).pixels;
    return {noise.begin(), noise.end()};
}

/// Each full window summed from its left end, one window after the other.
std::vector<double> SmoothWindowByWindow(const std::vector<double>& values, int span)
{
    auto smoothed = values;
    // Only full windows are replaced; samples nearer to an end than span / 2 keep their input
    // value.
    for (int i = span / 2; i + span / 2 < static_cast<int>(values.size()); ++i)
    {
        double sum = 0.0;
        for (int term = 0; term < span; ++term)
            sum += values[i - span / 2 + term];
        smoothed[i] = sum / span;
    }
    return smoothed;
}

int GetSlope(const std::vector<double>& data, int i)
{
    // The last sample counts as flat. A NaN on either side fails both comparisons and so counts as
    // falling.
    if (i + 1 >= static_cast<int>(data.size()) || data[i + 1] == data[i])
        return 0;
    return data[i + 1] > data[i] ? 1 : -1;
}

bool IsHighestNearby(const std::vector<double>& data, int i, int reach)
{
    // The window is cut off at the ends of the data. An equal sample does not disqualify this one,
    // and neither does a NaN.
    for (int j = std::max(i - reach, 0); j < std::min(i + reach + 1, static_cast<int>(data.size())); ++j)
        if (data[j] > data[i])
            return false;
    return true;
}

/// The indices of the peak candidates, with the slopes compared sample by sample.
std::vector<int> FindPeaksSampleBySample(const std::vector<double>& data, const SPeakRules& rules)
{
    const int count = static_cast<int>(data.size());
    std::vector<int> peaks;
    int previous = -1;
    for (int i = 1; i < count; ++i)
    {
        // Candidates are where the slope drops: rising to flat, flat to falling or rising to
        // falling. A plateau on top of a rise and a fall therefore has one at each end.
        if (GetSlope(data, i) >= GetSlope(data, i - 1))
            continue;
        // The slope at the last sample is 0, so this is reached only after a rise, and the sample
        // is taken without the checks below.
        if (i + 1 == count)
            peaks.push_back(i);
        else if (IsHighestNearby(data, i, rules.reach))
        {
            if (previous < 0 || std::abs(data[i] - data[previous]) >= rules.sameHeight ||
                i - previous >= rules.sameDistance)
                peaks.push_back(i);
            // Moves on even if the candidate was dropped. With a distance of 20, equal peaks at
            // 10, 25 and 40 leave only the first, since 40 is measured from 25.
            previous = i;
        }
    }
    return peaks;
}

} // namespace

TEST(MovingAverage, AddsTheTermsOfEachWindowInOrder)
{
    // Grey histograms smoothed ever wider, as the iris threshold does; the sums of the later spans round.
    std::vector<int> spans{15};
    for (int span = 3; span < 50; span += 2)
        spans.push_back(span);
    for (const int count : {1, 2, 3, 14, 15, 16, 17, 33, 64, 256, 301})
        for (const int spread : {1, 255})
        {
            auto values = MakeCounts(count, count, spread);
            for (auto& value : values)
                value *= value * 97; // counts up to about 6 million
            for (const int span : spans)
            {
                auto smoothed = values;
                SmoothMovingAverage(smoothed, span);
                const auto expected = SmoothWindowByWindow(values, span);
                // The reference does not imitate the shrinking windows near the ends, so only full
                // ones are compared; a count below the span compares nothing.
                for (int i = span / 2; i + span / 2 < count; ++i)
                    ASSERT_EQ(smoothed[i], expected[i]) << count << " " << spread << " " << span << " " << i;
                // Each result feeds the next span, which soon gives values with fractions, where a
                // different order of additions can show in the last bit.
                values = smoothed;
            }
        }
}

TEST(Peaks, AreWhereTheSlopeFalls)
{
    // Plateaus, and runs of equal steps, in noise of few levels; NaNs where the spread is 0.
    for (const int count : {1, 2, 3, 40, 64, 65, 66, 256})
        for (const int spread : {0, 1, 3, 60})
            for (const SPeakRules& rules : {SPeakRules{2, 1.0, 20}, SPeakRules{7, 5.0, 20}})
            {
                auto data = MakeCounts(count, count + spread, spread == 0 ? 3 : spread);
                // Runs only for spread 0, where every seventh sample from index 5 on becomes NaN.
                for (int i = 5; spread == 0 && i < count; i += 7)
                    data[i] = std::numeric_limits<double>::quiet_NaN();
                std::vector<int> indices;
                for (const auto& peak : FindPeakCandidates(data.data(), count, rules))
                    indices.push_back(peak.index);
                EXPECT_EQ(indices, FindPeaksSampleBySample(data, rules))
                    << count << " " << spread << " " << rules.reach;
            }
}
