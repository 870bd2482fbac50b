/*
 * Runs the edge pupil search on a copy of one box of the image and moves the contours it finds
 * back into image coordinates. Both finders end in FindInBox: one passes the box it was built
 * with, the other a square worked out from each image's size.
 */
#include "Segmentation/Pupil/RegionEdgePupilFinders.h"

#include "Segmentation/SegmentationError.h"
#include "Segmentation/StandardImageSize.h"

namespace Velnor::Segmentation
{

void CRegionEdgePupilFinder::FindInBox(CEdgePupilFinder::Contours& contours, const GreyView& image,
                                       const vigra::Rect2D& box) const
{
    if (box.isEmpty() || !vigra::Rect2D(image.size()).contains(box))
        VELNOR_THROW(CSegmentationError, "Illegal ROI");

    CEdgePupilFinder finder;
    finder.SetParameters(parameters_);
    finder.SetMaxPupilRadius(maxPupilRadius_);
    // Whole division: a box 220 wide at factor 4 is searched 55 wide.
    finder.SetWorkingSize(box.width() / parameters_.workingFactor, box.height() / parameters_.workingFactor);
    finder.Find(contours, Image::CopyRegion(image, box));
    for (auto& contour : contours)
        for (auto& point : contour)
            point = {point.x + box.left(), point.y + box.top()};
}

CROIEdgePupilFinder::CROIEdgePupilFinder(const vigra::Rect2D& roi) : roi_(roi)
{
    // No image is known yet, so the standard size stands in; FindInBox tests the box again against
    // the real image.
    if (!IsAcceptableRoi(roi, {kStandardWidth, kStandardHeight}))
        VELNOR_THROW(CSegmentationError, "Illegal ROI");
}

bool CROIEdgePupilFinder::IsAcceptableRoi(const vigra::Rect2D& roi, const vigra::Size2D& imageSize)
{
    return roi.left() != roi.right() && roi.top() != roi.bottom() && roi.left() >= 0 && roi.top() >= 0 &&
           roi.right() <= imageSize.x && roi.bottom() <= imageSize.y;
}

void CCentredSubImageEdgePupilFinder::Find(CEdgePupilFinder::Contours& contours, const GreyView& image) const
{
    // For 640 by 480 the corner is (209, 129).
    const vigra::Point2D corner(image.width() / 2 - 1 - subImageSide_ / 2, image.height() / 2 - 1 - subImageSide_ / 2);
    const vigra::Rect2D square(corner, vigra::Size2D(subImageSide_, subImageSide_));
    // An image 200 high puts the corner at row -11; without the cut FindInBox would throw.
    FindInBox(contours, image, square & vigra::Rect2D(image.size()));
}

} // namespace Velnor::Segmentation
