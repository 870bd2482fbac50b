#pragma once

#include "Segmentation/SegmentationInfo.h"
#include "Utils/ImageTypes.h"

namespace Velnor::Segmentation
{

/// A segmenter holds only its settings, and serves one thread at a time.
class CSegmenterBase
{
public:
    virtual ~CSegmenterBase() = default;

    /// A text of static lifetime.
    virtual const char* GetName() const = 0;

    /// Finding nothing is no error: success shows only in the record's flags.
    virtual void Segment(SSegmentationInfo& info, const GreyView& image) = 0;

    /// The way to start a segmenter: writes its name and the image's size into the record, then segments.
    void Run(SSegmentationInfo& info, const GreyView& image);

protected:
    void Describe(SSegmentationInfo& info, const GreyView& image) const;

    /// @throws CSegmentationError if the image is larger than 640 by 480
    static void CheckImageSize(const GreyView& image);
};

} // namespace Velnor::Segmentation
