#pragma once

#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

#include <list>

namespace Velnor::Segmentation
{

/// Finds small, bright, round spots: the reflections of the camera's lights.
class CGradientCircleFinder
{
public:
    using Circles = std::list<Utils::CCircle<double>>;

    /// The fraction of the strongest gradient from which a pixel counts as an edge.
    void SetThresholdFactor(double factor) { thresholdFactor_ = factor; }
    void SetMinCircularity(double circularity) { minCircularity_ = circularity; }
    void SetRadiusRange(double minimum, double maximum);

    /// Replaces `circles` by the spots, the most evenly bright first.
    void Find(Circles& circles, const GreyView& image) const;

private:
    static void SelectBrightCircles(Circles& circles, const Circles& candidates, const GreyView& image);

    double thresholdFactor_ = 0.4;
    double minCircularity_ = 0.75;
    double minRadius_ = 2.0;
    double maxRadius_ = 32.0;
};

} // namespace Velnor::Segmentation
