#pragma once

#include "Segmentation/SegmentationInfo.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Segmentation
{

/// Counts the pixels of the ring between the pupil disc and the iris disc, and those of them that are visible:
/// between the eyelids, and within a range of grey levels.
class CIrisAreaFilter
{
public:
    /// Both ends of the range are included.
    CIrisAreaFilter(int minimumGrey, int maximumGrey) : minimumGrey_(minimumGrey), maximumGrey_(maximumGrey) {}

    /// The number of visible pixels.
    /// @throws CSegmentationError if the record has no pupil or no iris
    int Apply(const GreyView& eye, const SSegmentationInfo& info);

    /// The pixels of the ring that lie inside the image, as of the latest Apply.
    int GetAnnulusPixelCount() const { return annulusPixelCount_; }

private:
    /// Counts the ring as far as it lies inside the image, and its visible pixels, which it returns.
    int MakeMask(const GreyView& eye, const SSegmentationInfo& info);

    int minimumGrey_;
    int maximumGrey_;
    int annulusPixelCount_ = 0;
};

} // namespace Velnor::Segmentation
