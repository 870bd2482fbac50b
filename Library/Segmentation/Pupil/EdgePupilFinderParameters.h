#pragma once

#include <array>
#include <vector>

namespace Velnor::Segmentation
{

/// The tuning of one stage of the pupil search. Lengths are in pixels of the working image.
struct SEdgePupilFinderParameters
{
    int workingFactor = 1; ///< reduction of the working image against 640 by 480
    int workingWidth = 0;
    int workingHeight = 0;
    double minPupilRadius = 0.0;
    double maxPupilRadius = 0.0;
    int medianSize = 0; ///< of the window that smooths the image before the gradient

    // How dark and even a pupil must be.
    double pupilGreyFraction = 0.0; ///< place of the grey threshold between the darkest and the brightest level
    double pupilGreyMin = 0.0;      ///< least grey threshold
    double maxGreyDeviation = 0.0;
    double pupilGreyOffset = 0.0;   ///< the grey threshold is at most this far above the darkest level
    double pupilGreyUpperMin = 0.0; ///< ... or at most this, whichever is more

    // Reflections, whose edges are ignored.
    double specularThresholdFactor = 0.0;
    int specularMaxRegionSize = 0;
    int specularDilationRadius = 0;
    double maxSpecularPercentage = 0.0; ///< of a candidate's disc that may be bright

    // Which contours count as circles.
    int minContourSize = 0;
    double maxFitError = 0.0;
    std::array<int, 5> minCoverage{};          ///< degrees, for each radius class
    std::array<double, 4> radiusClassLimits{}; ///< ascending; each is the least radius of the next class
    std::vector<double> thresholdFactors;      ///< edge thresholds, as multiples of the mean edge strength

    // Joining two arcs of one circle.
    double mergeDistance = 0.0; ///< by which x, y and the radius may each differ
    int minMergeCoverage = 0;   ///< degrees, which both arcs must exceed
    double minMergedRadius = 0.0;
    double maxMergedRmsLarge = 0.0;
    double mergedRadiusSplit = 0.0; ///< from this radius on a merged circle is large
    double maxMergedRmsSmall = 0.0;

    double smallCircleRadius = 0.0;
    double smallCircleFitError = 0.0;
};

/// At a quarter of the resolution, at half, and at full.
SEdgePupilFinderParameters GetStage1Parameters();
SEdgePupilFinderParameters GetStage2Parameters();
SEdgePupilFinderParameters GetStage3Parameters();

} // namespace Velnor::Segmentation
