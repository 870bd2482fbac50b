/*
 * Starts a segmenter by writing its name and the image's size into the record before the virtual
 * Segment does the work.
 */
#include "Segmentation/SegmenterBase.h"

#include "Segmentation/SegmentationError.h"
#include "Segmentation/StandardImageSize.h"

namespace Velnor::Segmentation
{

void CSegmenterBase::Run(SSegmentationInfo& info, const GreyView& image)
{
    // This comes first so that Segment can still correct the entries, as a decorator does whose
    // inner segmenter saw an image of another size.
    Describe(info, image);
    Segment(info, image);
}

void CSegmenterBase::Describe(SSegmentationInfo& info, const GreyView& image) const
{
    info.method = GetName();
    info.width = image.width();
    info.height = image.height();
}

void CSegmenterBase::CheckImageSize(const GreyView& image)
{
    if (!FitsStandardSize(image))
        VELNOR_THROW(CSegmentationError, "Illegal size for input image: " + std::to_string(image.width()) + "x" +
                                             std::to_string(image.height()));
}

} // namespace Velnor::Segmentation
