#pragma once

#include "Segmentation/SegmenterDecoratorBase.h"

namespace Velnor::Segmentation
{

/// Segments an image larger than 640 by 480 on a shrunken copy, and scales the result back.
class CStdResampleDecorator : public CSegmenterDecoratorBase
{
public:
    using CSegmenterDecoratorBase::CSegmenterDecoratorBase;

    void Segment(SSegmentationInfo& info, const GreyView& image) override;

    /// Scales every part that was found. The centres become those of circles fitted to the scaled boundaries.
    static void RescaleInfo(SSegmentationInfo& info, double factor);
};

} // namespace Velnor::Segmentation
