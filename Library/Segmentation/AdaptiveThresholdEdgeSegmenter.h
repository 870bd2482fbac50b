#pragma once

#include "Segmentation/SegmenterBase.h"

#include <utility>

namespace Velnor::Segmentation
{

/// One stage of CMultiStageSegmenter: tries the finder's pupil candidates, best first, until one has an iris around it.
/// If none has, the record holds the last pupil that was tried. At most 8 distinct pupils are tried.
template <typename TPupilFinder>
class CAdaptiveThresholdEdgeSegmenter : public CSegmenterBase
{
public:
    CAdaptiveThresholdEdgeSegmenter(TPupilFinder pupilFinder, int maxIrisRadius)
        : pupilFinder_(std::move(pupilFinder)), maxIrisRadius_(maxIrisRadius)
    {}

    const char* GetName() const override { return "AdaptiveThresholdEdgeSegmenter"; }

    /// Replaces the whole record, or after an error none of it.
    /// @throws CSegmentationError if the image is larger than 640 by 480
    void Segment(SSegmentationInfo& info, const GreyView& image) override;

private:
    void SegmentPupilAndIris(SSegmentationInfo& info, const GreyView& image) const;

    TPupilFinder pupilFinder_;
    int maxIrisRadius_;
};

} // namespace Velnor::Segmentation
