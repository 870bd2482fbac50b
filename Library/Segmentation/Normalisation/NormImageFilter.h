#pragma once

#include "Segmentation/SegmentationInfo.h"
#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Segmentation
{

/// Makes the normalised image: unwraps the ring between pupil and iris, sets highlights and eyelids to 0, and enhances
/// the contrast of the rest. Column j lies on the ray from pupil point j to iris point j.
class CNormImageFilter
{
public:
    /// @throws CSegmentationError if a contour is empty or their lengths differ
    CNormImageFilter(Utils::CContour<double> pupil, Utils::CContour<double> iris, bool findEyelids);

    /// Eyelids that are known beforehand, in the coordinates of the eye image.
    void SetUpperEyelid(const Utils::CParabola<double>& eyelid) { upperEyelid_ = eyelid; }
    void SetLowerEyelid(const Utils::CParabola<double>& eyelid) { lowerEyelid_ = eyelid; }

    /// Gives `normalised` one column for each contour point, and 72 rows.
    void Apply(GreyImage& normalised, const GreyView& eye);

    /// The eyelids that the latest Apply found, in the coordinates of the eye image; the zero parabola for none.
    Utils::CParabola<double> GetUpperEyelid() const { return GetEyelidParabola(upperEyelidCircle_); }
    Utils::CParabola<double> GetLowerEyelid() const { return GetEyelidParabola(lowerEyelidCircle_); }

    /// The parabola through the points of the eye image that a circle of the normalised image passes.
    Utils::CParabola<double> GetEyelidParabola(const Utils::CCircle<double>& circle) const;

private:
    void FindAndMaskEyelids(GreyImage& normalised);
    void MaskBeyondEyelid(GreyImage& normalised, const Utils::CParabola<double>& eyelid) const;
    static void Enhance(GreyImage& normalised);

    Utils::CContour<double> pupil_;
    Utils::CContour<double> iris_;
    bool findEyelids_;
    Utils::CParabola<double> upperEyelid_;
    Utils::CParabola<double> lowerEyelid_;
    Utils::CCircle<double> upperEyelidCircle_;
    Utils::CCircle<double> lowerEyelidCircle_;
};

/// Makes the 512 by 72 image from the record's boundaries, searching the eyelids on the way.
/// They are written into the record, unless it holds that eyelid already.
void NormaliseFromSegmentation(GreyImage& normalised, SSegmentationInfo& info, const GreyView& eye);

/// Smooths with triangular kernels of these half widths: along rows round the circle, then along columns.
/// Pixels of 0 stay 0, yet count in the sums of their neighbours; stored templates depend on this darkening.
void SmoothMaskedImage(GreyImage& image, int horizontalHalfWidth, int verticalHalfWidth);

} // namespace Velnor::Segmentation
