#pragma once

#include "Utils/ImageTypes.h"

#include <vector>

namespace Velnor::Segmentation
{

/// The row, at least 2, at which most columns of a window of the polar image turn from dark (iris) to bright (sclera).
/// 0 if the window's histogram does not show two peaks, or no column rises.
int FindEdgeInWindow(const GreyImage& window);

/// The number of peaks of a smoothed grey histogram. `first` and `second` get the first two, as far as they exist.
int CountHistogramPeaks(const std::vector<double>& histogram, int& first, int& second);

/// For each column but the outer two, the first row from 2 on that rises above the threshold; 0 for none.
std::vector<int> FindRisingEdges(const GreyImage& window, int threshold);

/// The positive value nearest to the middle of the fullest of at most `bins` bins; 0 if none is positive.
int GetDensestValue(std::vector<int> values, int bins);

/// The middle of the first fullest bin, of as many bins as there are values but at most `maxBins`.
/// The lower edge of the first bin lies `firstEdgeMargin` below the least value. There must be a value.
double GetDensestBinCentre(const std::vector<int>& values, int maxBins, double firstEdgeMargin);

/// The first of the values that is nearest to the target.
int FindNearest(const std::vector<int>& values, double target);

} // namespace Velnor::Segmentation
