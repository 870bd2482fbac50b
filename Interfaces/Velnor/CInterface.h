#pragma once

// What the functions of the C interface share.

#include "Boundary.h"
#include "SegmentationRun.h"

#include <Velnor/Velnor.h>

namespace VELImpl
{

/// The code that `work` returns, or `failure` if it throws anything.
template <typename Work>
int CodeOr(int failure, const Work& work) noexcept
{
    return ResultOr(failure, work);
}

/// Whether neither an image or template record nor its buffer is null.
template <typename Record>
bool HasData(const Record* record)
{
    return record && record->data;
}

inline bool HasAcceptableSize(const VEL_Image& image)
{
    return IsAcceptableSize(image.width, image.height);
}

inline GreyView ViewOf(const VEL_Image& image)
{
    return {image.data, image.width, image.height};
}

/// The segmentation of an image record. The C interface remembers none, so each request makes its own.
struct SSegmentedImage
{
    bool Segment(const VEL_Image& image)
    {
        return RunSegmentation(normalised, info, irisAreaPercentage, ViewOf(image), image.captureDevice,
                               image.imageType, {});
    }

    GreyImage normalised;
    SSegmentationInfo info;
    double irisAreaPercentage = -1.0;
};

/// Field by field, so that the record's gaps are never written.
inline void CopyToCSegResult(VEL_SegResult& target, const VEL::SSegmentationResult& source)
{
    target.found = source.pupilFound && source.irisFound ? 1 : 0;
    target.pupilX = source.pupilX;
    target.pupilY = source.pupilY;
    target.pupilRadius = source.pupilRadius;
    target.irisX = source.irisX;
    target.irisY = source.irisY;
    target.irisRadius = source.irisRadius;
    target.irisAreaPercentage = source.irisAreaPercentage;
}

inline void InitCSegResult(VEL_SegResult& result)
{
    CopyToCSegResult(result, {false, false, -1, -1, -1, -1, -1, -1, -1.0});
}

inline void MakeCSegResult(VEL_SegResult& result, const SSegmentedImage& segmented)
{
    CopyToCSegResult(result, MakeSegmentationResult(segmented.info));
    result.irisAreaPercentage = segmented.irisAreaPercentage;
}

} // namespace VELImpl
