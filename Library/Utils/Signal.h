#pragma once

#include <vector>

// Medians, smoothing and peak picking of one-dimensional signals.
namespace Velnor::Utils
{

/// Sorts the values and returns the middle one, or the mean of the middle two, which the int form truncates.
/// There must be at least one value, and all must be numbers.
int Median(int* values, int count);
double Median(double* values, int count);

/// The same result as Median, but faster. It overwrites the values.
double SelectMedian(double* values, int count);

/// A centred moving average of odd span, whose window shrinks symmetrically towards both ends.
void SmoothMovingAverage(std::vector<double>& values, int span);

struct SPeak
{
    int index;
    double value;
};

struct SPeakRules
{
    int reach;         ///< no sample this near to a peak may be higher
    double sameHeight; ///< a peak repeats the one before it if their heights differ by less than this
    int sameDistance;  ///< ... and their positions by less than this
};

/// The samples at which the slope falls, except those that the rules reject, in ascending order.
/// The rules do not apply to the last sample, which is a peak whenever the signal rises into it.
std::vector<SPeak> FindPeakCandidates(const double* data, int count, const SPeakRules& rules);

/// Keeps the peaks higher than `factor` times the highest one that lies before `referenceEnd` (at least 0).
void DropLowPeaks(std::vector<SPeak>& peaks, double factor, int referenceEnd);

/// The peaks of an edge profile that are higher than `factor` times the highest, in ascending order.
std::vector<SPeak> FindPeaks(const double* data, int count, double factor);

} // namespace Velnor::Utils
