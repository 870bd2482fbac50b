/*
 * Checks the histogram functor's entropy, its choice of bin and the ranges it refuses.
 */
#include "Statistics/HistogramFunctor.h"
#include "Statistics/StatisticsError.h"
#include "Support/Testing.h"

using namespace Velnor::Statistics;

TEST(Histogram, EntropyIsNegative)
{
    CHistogramFunctor<unsigned char> histogram(0, 255, 256);
    EXPECT_EQ(histogram.GetEntropy(), 0.0);
    for (const unsigned char value : {0, 7, 0, 255})
        histogram(value);
    EXPECT_EQ(histogram.GetFrequencies()[255], 0.25);
    // The frequencies are 0.5, 0.25 and 0.25, and each p * log2(p) is -0.5; the sum keeps its
    // sign.
    EXPECT_DOUBLE_EQ(histogram.GetEntropy(), -1.5);
}

TEST(Histogram, BinsAreEvenAndTheOuterOnesTakeTheRest)
{
    for (const int width : {1, 2, 12})
    {
        const CHistogramFunctor<int> histogram(1, 12, 12 / width);
        // With width 2, value 5 falls in bin 2, while -3 and 19 are clamped to bins 0 and 5.
        for (int value = -3; value < 20; ++value)
            EXPECT_EQ(histogram.GetBin(value), (std::clamp(value, 1, 12) - 1) / width) << width << " " << value;
    }
}

TEST(Histogram, RefusesABadRange)
{
    EXPECT_ERROR(CStatisticsError, "Min value must be <= max value", CHistogramFunctor<int>(10, 5, 6));
    // 256 values do not divide evenly into 100 bins.
    EXPECT_ERROR(CStatisticsError, "non-integral valued bin widths", CHistogramFunctor<unsigned char>(0, 255, 100));
}
