#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

#include <map>
#include <tuple>

namespace Velnor::Segmentation
{

/// What a pupil candidate's disc looks like.
struct SCandidateStatistics
{
    double meanGrey = 0.0;           ///< without the bright pixels
    double greyDeviation = 0.0;      ///< likewise; not a number if there are no others, which fails every test
    double specularPercentage = 0.0; ///< share of the bright pixels
    int angularCoverage = 0;         ///< of the contour, in degrees
};

/// Measures discs of one working image. The same disc is found at many edge thresholds, and measured only once.
class CDiscStatistics
{
public:
    /// Keeps the reference. Pixels at or above `brightLevel` are bright.
    CDiscStatistics(const GreyImage& working, unsigned char brightLevel);

    /// Sets all but the coverage.
    void CalculateRegionStatistics(SCandidateStatistics& statistics, const Utils::CCircle<int>& circle);

    /// Whether the discs measured so far hold 3 times the pixels of the working image and 140,000 more, as much as a
    /// search may spend.
    bool IsSpent() const { return numMeasuredPixels_ >= maxMeasuredPixels_; }

private:
    SCandidateStatistics Measure(const Utils::CCircle<int>& circle);

    const GreyImage& working_;
    unsigned char brightLevel_;
    std::map<std::tuple<int, int, int>, SCandidateStatistics> known_;
    double numMeasuredPixels_ = 0.0;
    double maxMeasuredPixels_;
};

} // namespace Velnor::Segmentation
