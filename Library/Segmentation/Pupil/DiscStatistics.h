#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

#include <map>
#include <tuple>
#include <vector>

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

    /// Announces a disc that CalculateRegionStatistics will be asked for, and copies its pixels. The discs announced
    /// are measured together, at the next call of CalculateRegionStatistics or once their pixels fill a buffer of
    /// 128 KB: the running mean of one disc waits on a division for each pixel, and those of several discs wait side
    /// by side. The results are those of a disc measured alone.
    void Expect(const Utils::CCircle<int>& circle);

    /// Whether IsSpent will hold once the discs announced are asked for.
    bool IsSpentWhenExpected() const { return numMeasuredPixels_ + numExpectedPixels_ >= maxMeasuredPixels_; }

private:
    struct SDisc
    {
        SCandidateStatistics statistics;
        double numPixels = 0.0; ///< in the working image
        bool isCounted = false; ///< in the pixels measured
    };

    /// The pixels of each disc, in the order of Utils::ForEachDiscPixel, one disc after the other.
    struct SDiscLevels
    {
        std::vector<unsigned char> levels;
        std::vector<std::size_t> ends; ///< of each disc's levels
    };

    void Count(SDisc& disc);
    /// Appends the disc's levels to those gathered, and the disc to those expected.
    void Gather(const Utils::CCircle<int>& circle, SDisc& disc);
    void MeasureExpected();

    const GreyImage& working_;
    unsigned char brightLevel_;
    std::map<std::tuple<int, int, int>, SDisc> known_;
    std::vector<SDisc*> expected_; ///< not yet measured, in the order announced, with their levels gathered
    double numMeasuredPixels_ = 0.0;
    double numExpectedPixels_ = 0.0; ///< of the discs announced and not yet asked for
    double maxMeasuredPixels_;
    SDiscLevels levels_; ///< of the discs expected; kept for its memory
};

} // namespace Velnor::Segmentation
