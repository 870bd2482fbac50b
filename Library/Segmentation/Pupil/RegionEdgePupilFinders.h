#pragma once

#include "Segmentation/Pupil/EdgePupilFinder.h"

// The pupil finders that search only a part of the image. Their operations are those of CEdgePupilFinder.
namespace Velnor::Segmentation
{

/// The settings and the search that both finders share.
class CRegionEdgePupilFinder
{
public:
    void SetParameters(const SEdgePupilFinderParameters& parameters) { parameters_ = parameters; }
    void SetMaxPupilRadius(double radius) { maxPupilRadius_ = radius; }

protected:
    /// @throws CSegmentationError if the box is empty or leaves the image
    void FindInBox(CEdgePupilFinder::Contours& contours, const GreyView& image, const vigra::Rect2D& box) const;

private:
    SEdgePupilFinderParameters parameters_;
    double maxPupilRadius_ = 0.0; ///< in pixels of the full resolution
};

/// Searches a box that the caller gives.
class CROIEdgePupilFinder : public CRegionEdgePupilFinder
{
public:
    /// @throws CSegmentationError if the box has no width or no height, or leaves 640 by 480
    explicit CROIEdgePupilFinder(const vigra::Rect2D& roi);

    /// Has a width and a height, and leaves the image on no side. The order of its corners is not tested.
    static bool IsAcceptableRoi(const vigra::Rect2D& roi, const vigra::Size2D& imageSize);

    void Find(CEdgePupilFinder::Contours& contours, const GreyView& image) const { FindInBox(contours, image, roi_); }

private:
    vigra::Rect2D roi_;
};

/// Searches a square about the image's centre, as far as it lies inside the image: for images cropped about the iris.
class CCentredSubImageEdgePupilFinder : public CRegionEdgePupilFinder
{
public:
    void Find(CEdgePupilFinder::Contours& contours, const GreyView& image) const;

private:
    int subImageSide_ = 220;
};

} // namespace Velnor::Segmentation
