/*
 * Builds the parameter sets of the three search stages from one table, with a row for each
 * parameter and a column for each stage. The three public functions pass their stage number to one
 * shared builder, which returns a fresh set by value, so no state is shared.
 */
#include "Segmentation/Pupil/EdgePupilFinderParameters.h"

namespace Velnor::Segmentation
{
namespace
{

// `stage` counts from 1 and must be 1, 2 or 3, as it indexes each row.
SEdgePupilFinderParameters GetStageParameters(int stage)
{
    // The list's element type comes from the field alone, so nested braces can fill the array-like
    // fields too. For stage 2, {4, 2, 1} gives element 1, which is 2.
    const auto set = [=](auto& field, std::initializer_list<std::decay_t<decltype(field)>> byStage) {
        field = byStage.begin()[stage - 1];
    };

    // Radius limits must ascend, with one more minimum coverage than limits, because
    // HasEnoughCoverage looks the class up by `upper_bound`: in stage 1, radius 8 falls between
    // 7.5 and 12, so 180 applies. Threshold factors descend, which puts equal thresholds side by
    // side, where the search reuses the arcs.
    SEdgePupilFinderParameters p;
    // clang-format off
    //                              stage 1  stage 2  stage 3
    set(p.workingFactor,           {4,       2,       1});
    set(p.workingWidth,            {160,     320,     640});
    set(p.workingHeight,           {120,     240,     480});
    set(p.minPupilRadius,          {5.0,     7.7,     10.0});
    set(p.maxPupilRadius,          {25.5,    72.0,    144.0});
    set(p.medianSize,              {7,       5,       7});
    set(p.pupilGreyFraction,       {0.133,   0.2178,  0.33});
    set(p.pupilGreyMin,            {35.0,    56.0,    70.0});
    set(p.maxGreyDeviation,        {40.0,    44.0,    40.0});
    set(p.pupilGreyOffset,         {24.0,    25.0,    43.0});
    set(p.pupilGreyUpperMin,       {55.0,    80.0,    95.0});
    set(p.specularThresholdFactor, {0.8,     0.7,     0.7});
    set(p.specularMaxRegionSize,   {75,      500,     2500});
    set(p.specularDilationRadius,  {1,       2,       2});
    set(p.maxSpecularPercentage,   {47.0,    65.0,    50.0});
    set(p.minContourSize,          {16,      16,      30});
    set(p.maxFitError,             {0.94,    1.75,    1.83});
    set(p.mergeDistance,           {10.0,    10.0,    16.0});
    set(p.minMergeCoverage,        {30,      30,      30});
    set(p.minMergedRadius,         {7.0,     8.0,     14.0});
    set(p.maxMergedRmsLarge,       {0.85,    1.09,    1.1});
    set(p.mergedRadiusSplit,       {15.0,    18.0,    17.0});
    set(p.maxMergedRmsSmall,       {0.5,     0.6,     0.75});
    set(p.smallCircleRadius,       {14.0,    12.5,    16.0});
    set(p.smallCircleFitError,     {0.85,    0.85,    0.5});

    set(p.minCoverage,       {{219, 209, 180, 160, 140}, {185, 179, 160, 130, 109}, {175, 149, 141, 125, 109}});
    set(p.radiusClassLimits, {{6.0, 7.5, 12.0, 15.0},    {8.0, 10.0, 18.0, 28.0},   {13.0, 22.0, 32.0, 50.0}});
    set(p.thresholdFactors,
        {{3.85, 2.625, 2.5, 2.25, 2.15, 2.0, 1.75, 1.5, 1.275, 1.175, 1.0, 0.9685, 0.9128, 0.675, 0.5, 0.4299, 0.375,
          0.25},
         {5.0, 4.0, 3.55, 3.5, 3.0, 2.6, 2.5, 2.25, 2.0, 1.875, 1.75, 1.5825, 1.54, 1.5, 1.25, 1.125, 1.0, 0.925, 0.75,
          0.625, 0.575, 0.5, 0.4401, 0.25, 0.15},
         {5.0, 3.5, 2.85, 2.5, 2.25, 2.12, 2.0, 1.95, 1.875, 1.75, 1.625, 1.5, 1.4, 1.3, 1.25, 1.2, 1.1, 1.05, 1.0,
          0.95, 0.9, 0.8, 0.7, 0.6, 0.5, 0.25}});
    // clang-format on
    return p;
}

} // namespace

// Its working factor of 4 makes SetParameters choose erasing reflections before thinning the
// edges.
SEdgePupilFinderParameters GetStage1Parameters()
{
    return GetStageParameters(1);
}

SEdgePupilFinderParameters GetStage2Parameters()
{
    return GetStageParameters(2);
}

// With a factor of 1, SetMaxPupilRadius keeps a radius as given; stage 2 would halve it.
SEdgePupilFinderParameters GetStage3Parameters()
{
    return GetStageParameters(3);
}

} // namespace Velnor::Segmentation
