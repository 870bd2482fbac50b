#include "Utils/Signal.h"
#include "Support/Testing.h"

using namespace Velnor::Utils;
using ::testing::ElementsAre;

TEST(Median, SortsAndTruncatesForInts)
{
    int values[] = {5, 1, 4, 1};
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
            auto sorted = selected;
            ASSERT_EQ(SelectMedian(selected.data(), count), Median(sorted.data(), count)) << count << " " << spread;
        }
}

TEST(MovingAverage, ShrinksItsWindowAtTheEndsAndSumsBeforeItDivides)
{
    const auto smooth = [](std::vector<double> values, int span) {
        SmoothMovingAverage(values, span);
        return values;
    };
    EXPECT_THAT(smooth({1, 2, 6, 1}, 3), ElementsAre(1, 3, 3, 1));
    EXPECT_THAT(smooth({1, 2, 6, 1, 5, 6}, 5), ElementsAre(1, 3, 3, 4, 4, 6));
    EXPECT_THAT(smooth({4, 9}, 3), ElementsAre(4, 9));
    EXPECT_EQ(smooth({1, 1, 3}, 3)[1], 5.0 / 3);
}

TEST(Peaks, FollowTheRules)
{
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
