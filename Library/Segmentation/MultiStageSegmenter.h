#pragma once

#include "Segmentation/SegmenterBase.h"

#include <boost/shared_ptr.hpp>

namespace Velnor::Segmentation
{

/// Searches pupil and iris at a quarter of the resolution, then at half, then at full, until one stage finds both.
/// The record is that of the last stage that ran. TPupilFinder is one of the three edge pupil finders.
template <typename TPupilFinder>
class CMultiStageSegmenter : public CSegmenterBase
{
public:
    /// The finder is shared, and each stage changes its parameters.
    explicit CMultiStageSegmenter(const boost::shared_ptr<TPupilFinder>& pupilFinder) : pupilFinder_(pupilFinder) {}

    const char* GetName() const override { return "MultiStageSegmenter"; }

    /// @throws CSegmentationError if the image is larger than 640 by 480
    void Segment(SSegmentationInfo& info, const GreyView& image) override;

private:
    void RunStages(SSegmentationInfo& info, const GreyView& image);

    int maxIrisRadius_ = 170;
    boost::shared_ptr<TPupilFinder> pupilFinder_;
};

} // namespace Velnor::Segmentation
