#pragma once

#include "Segmentation/SegmenterBase.h"
#include "Utils/Circle.h"

namespace Velnor::Segmentation
{

/// Finds the outer boundary of the iris around the pupil that the record holds.
///
/// It searches the polar image about the pupil; if that gives no plausible iris, a median-filtered copy, and then a
/// contrast-enhanced one.
class CEdgeIrisFinder : public CSegmenterBase
{
public:
    CEdgeIrisFinder() { SetDefaults(); }

    /// The iris radius must be below this.
    void SetMaxIrisRadius(int radius) { maxIrisRadius_ = radius; }

    const char* GetName() const override { return "EdgeIrisFinder"; }

    /// Writes the record's iris fields.
    /// @throws CSegmentationError without a pupil, and for an image larger than 640 by 480
    void Segment(SSegmentationInfo& info, const GreyView& image) override;

    /// All that the search takes from the record.
    static Utils::CCircle<int> GetRoundedPupil(const SSegmentationInfo& info);

    /// Whether the circle through the contour has a plausible size and lies nearly concentric around the pupil.
    bool IsValidIris(const Utils::CContour<double>& contour, const Utils::CCircle<int>& pupil) const;

private:
    void SetDefaults();
    bool FindIris(SSegmentationInfo& info, const Utils::CCircle<int>& pupil, const GreyView& image);
    bool FindIrisInImage(SSegmentationInfo& info, const GreyImage& polar, const Utils::CCircle<int>& pupil);
    bool FindIrisAfterMedian(SSegmentationInfo& info, const GreyImage& polar, const Utils::CCircle<int>& pupil,
                             int windowSize);
    bool FindIrisAfterClahe(SSegmentationInfo& info, const GreyImage& polar, const Utils::CCircle<int>& pupil,
                            double clipLimit);
    static bool IsValidRadiusRatio(const Utils::CCircle<double>& pupil, const Utils::CCircle<double>& iris);

    Utils::CContour<double> irisContour_; ///< of the latest search; empty if it failed
    int minIrisRadius_ = 0;
    int maxIrisRadius_ = 0;
    std::vector<int> medianSizes_;
    std::vector<double> claheClipLimits_;
};

} // namespace Velnor::Segmentation
