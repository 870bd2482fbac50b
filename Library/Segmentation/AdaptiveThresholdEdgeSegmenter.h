#pragma once

#include "Segmentation/SegmenterBase.h"

#include <cstddef>
#include <set>
#include <tuple>
#include <utility>

namespace Velnor::Segmentation
{

/// The iris searches of a request, which its stages share.
struct SIrisSearches
{
    std::size_t numLeft = 0; ///< with none left, a stage ends as though its candidates had run out
    /// Rounded. A search depends on the rounded pupil and the image alone, so it would fail again.
    std::set<std::tuple<int, int, int>> failedPupils;
};

/// One stage of CMultiStageSegmenter: tries the finder's pupil candidates, best first, until one has an iris around it.
/// If none has, the record holds the last pupil that was tried. At most 27 distinct pupils are tried, and a pupil whose
/// search failed in an earlier stage counts as tried without a search.
template <typename TPupilFinder>
class CAdaptiveThresholdEdgeSegmenter : public CSegmenterBase
{
public:
    CAdaptiveThresholdEdgeSegmenter(TPupilFinder pupilFinder, int maxIrisRadius, SIrisSearches& irisSearches)
        : pupilFinder_(std::move(pupilFinder)), maxIrisRadius_(maxIrisRadius), irisSearches_(irisSearches)
    {}

    const char* GetName() const override { return "AdaptiveThresholdEdgeSegmenter"; }

    /// Replaces the whole record, or after an error none of it.
    /// @throws CSegmentationError if the image is larger than 640 by 480
    void Segment(SSegmentationInfo& info, const GreyView& image) override;

private:
    void SegmentPupilAndIris(SSegmentationInfo& info, const GreyView& image) const;

    TPupilFinder pupilFinder_;
    int maxIrisRadius_;
    SIrisSearches& irisSearches_;
};

} // namespace Velnor::Segmentation
