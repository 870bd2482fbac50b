#pragma once

#include "Utils/CircleCandidate.h"
#include "Utils/ImageTypes.h"

#include <limits>
#include <vector>

namespace Velnor::ImageFilter
{

/// Finds circles in a binary edge image, by tracing the outer boundary of each blob and fitting a circle to it.
class CContourCircleFinder
{
public:
    /// Both ends are included.
    void SetRadiusRange(double minimum, double maximum);
    void SetMinContourSize(int size) { minContourSize_ = size; }

    /// Limits the RMS distance of the points from the circle. A contour that goes nearly round may have three times it.
    void SetMaxFitError(double error) { maxFitError_ = error; }

    /// A negative value switches the test off.
    void SetMinCircularity(double circularity) { minCircularity_ = circularity; }

    /// Circles below this radius have this limit of the fit error, and no other.
    void SetSmallCircleLimits(double radius, double error);

    /// Ends the scan once it has accepted this many circles, as though the image held no more.
    void SetMaxCircles(std::size_t count) { maxCircles_ = count; }

    /// Replaces `circles` by the accepted circles that lie inside the image, in the raster order of their contours'
    /// first pixels. A contour to which no circle can be fitted, such as a straight edge, is passed over.
    void Find(std::vector<Utils::SCircleCandidate>& circles, const GreyImage& edges) const;

    /// In 0 ... b - 1 for a positive b; `a` itself if b is 0.
    static int PositiveModulo(int a, int b) { return b == 0 ? a : (a % b + b) % b; }

    /// All zero for fewer than five points.
    static Utils::SPolygonStatistics GetPolygonStatistics(const Utils::CContour<int>& sequence);

private:
    bool HasAcceptableShape(const Utils::CContour<int>& sequence) const;
    bool IsAcceptableCircle(const Utils::CCircle<double>& circle, const Utils::CContour<int>& contour,
                            const vigra::Size2D& imageSize) const;

    double minRadius_ = 2.0;
    double maxRadius_ = 32.0;
    int minContourSize_ = 3;
    double maxFitError_ = 2.5;
    double minCircularity_ = 0.75;
    double smallCircleRadius_ = 2.0;
    double smallCircleFitError_ = 2.5;
    std::size_t maxCircles_ = std::numeric_limits<std::size_t>::max();
};

} // namespace Velnor::ImageFilter
