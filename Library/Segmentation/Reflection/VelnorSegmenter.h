#pragma once

#include "Image/VelnorImage.h"
#include "Segmentation/Reflection/EyeComponent.h"
#include "Utils/FourierRep.h"

#include <list>

/// The three steps that lead from a point in the pupil to pupil and iris, on images of 640 by 480.
///
/// Finding nothing is no error. Each step throws CSegmentationError for an image that is null or of another size, and
/// for a start or centre outside the columns 1 to 639 and the rows 1 to 479. The object keeps nothing between calls.
class VelnorSegmenter
{
public:
    using Circle = Velnor::Utils::CCircle<int>;
    using Contour = Velnor::Utils::CContour<double>;
    using Point = Velnor::Utils::SPoint2D<int>;

    static constexpr int kByThreshold = 0;
    static constexpr int kByProfile = 1;

    virtual ~VelnorSegmenter() = default;

    /// Only pupils with a radius above 20 times this factor are refined.
    void SetPupilRefineFactor(double factor) { pupilRefineFactor_ = factor; }

    /// The pupil around the start point, or the zero circle; an unknown method finds nothing.
    /// @throws CSegmentationError also for image type 3 with kByThreshold
    void FindPupil(Circle& circle, const VelnorImage* image, int imageType, const Point& start, int method) const;

    /// The boundary that follows the edge near the circle, and its 512 points; no points without success.
    void RefinePupil(Velnor::Utils::CFourierRep<double>& boundary, Contour& contour, const VelnorImage* image,
                     int imageType, const Circle& pupil) const;

    /// Appends a pair, with the pupil's circle rounded, for each pupil of 512 points that has an iris around it.
    /// True if any iris was found.
    bool FindIris(const VelnorImage* image, int imageType, const std::list<EyeComponent>& eyes,
                  std::list<PairStats>& pairs) const;

    // The two methods of FindPupil. Image and start are reduced by the downsample factor, the circle is not.
    // The circle is changed only on success.

    /// Grows the dark region at the start point and fits a boundary to its sides and its bottom.
    static bool FindPupilByThreshold(const VelnorImage* reduced, const Point& start, Circle& circle);

    /// Looks in each direction from the start point for the distance at which the brightness rises.
    bool FindPupilByProfile(const VelnorImage* reduced, const Point& start, Circle& circle) const;

    /// Smooths a ring of 512 points by a Fourier fit of its two sides. False, with no points left, if that fails.
    bool FitIrisContour(Contour& contour, const Point& centre) const;

    /// @throws CSegmentationError if the image is null or not 640 by 480
    static void CheckImage(const VelnorImage* image);

private:
    static Velnor::GreyView ViewOfReduced(const VelnorImage* reduced);
    std::list<PairStats> FindIrises(const VelnorImage* image, int imageType, const std::list<EyeComponent>& eyes) const;
    bool iFindIris(const Velnor::GreyView& image, int imageType, const Circle& pupil, Circle& iris,
                   Contour& contour) const;
    static bool FindIrisContour(const Velnor::GreyView& image, const Circle& pupil, Contour& contour, Point& centre,
                                int imageType);

    int downsampleFactor_ = 4;
    int irisBoundaryOrder_ = 3;
    double pupilRefineFactor_ = 1.0;
};
