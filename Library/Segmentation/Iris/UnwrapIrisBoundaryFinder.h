#pragma once

#include "ImageFilter/PixelSelection.h"
#include "Segmentation/Iris/IrisRing.h"
#include "Utils/Circle.h"
#include "Utils/ImageTypes.h"
#include "Utils/Signal.h"

#include <array>
#include <utility>
#include <vector>

namespace Velnor::Segmentation
{

// The settings with which both roads start their search, in pixels.
constexpr int kIrisMinOffset = 13;
constexpr int kIrisMaxRadius = 200;
constexpr int kIrisMaxSideDifference = 60;

/// Finds the outer iris boundary in the polar image about the pupil centre.
///
/// Each side of the eye gives up to three candidate radii from its profile of outward brightness increase. If these
/// do not settle the matter, each candidate is checked against the edge that the grey levels around it show.
class CUnwrapIrisBoundaryFinder
{
public:
    /// The candidates of one side that lie in range, and the radius on which they agree (0 if they do not).
    struct SSelection
    {
        int value = 0;
        std::vector<int> radii;
    };

    /// @param minOffset          a candidate lies more than this beyond the start of the searched band
    /// @param maxRadius          the largest candidate
    /// @param maxSideDifference  radii of the two sides belong together when they differ by less than this
    CUnwrapIrisBoundaryFinder(int minOffset, int maxRadius, int maxSideDifference)
        : minOffset_(minOffset), maxRadius_(maxRadius), maxSideDifference_(maxSideDifference)
    {}

    /// Variants 1 and 3 start further from the pupil, 5 clusters more tolerantly; other values give the defaults.
    void SetVariant(int variant) { variant_ = variant; }

    /// The boundary as 512 points of the eye image and as a Fourier series about its centre; both empty if not found.
    /// @throws CSegmentationError if the polar image is not 512 wide
    void Find(Utils::CContour<double>& contour, Utils::CFourierRep<double>& boundary, Utils::SPoint2D<double>& centre,
              const GreyImage& polar, const Utils::CCircle<int>& pupil) const;

    /// Only the two radii; both 0 if not found.
    /// @throws CSegmentationError if the polar image is not 512 wide
    void Find(SSideRadii& radii, const GreyView& polar, const Utils::CCircle<int>& pupil) const;

    /// The pixels of a polar image of this height that the search about a pupil of this radius reads. It reads no
    /// others.
    ImageFilter::SPixelSelection GetPixelsRead(int pupilRadius, int height) const;

    /// Candidates of 0 are none, and those up to `minimum` are too small.
    SSelection SelectRadius(const std::array<int, 3>& candidates, int minimum) const;

    /// The closest pair of a right and a left candidate, each plus one; zeros if none is close enough.
    SSideRadii PairCandidates(const std::vector<int>& right, const std::vector<int>& left) const;

private:
    /// The rows of the polar image in which the boundary is searched.
    struct SBand
    {
        GreyView polar;
        int begin;
        int end;
    };

    struct SWeightedColumn
    {
        int column;
        double weight;
    };

    struct SBestCandidate
    {
        int radius = 0;
        double score = 0.0; ///< 1 if the grey levels show their edge at this very radius
    };

    bool FindRadii(const GreyView& polar, const Utils::CCircle<int>& pupil, SSideRadii& radii) const;
    /// From the first up to the end.
    std::pair<int, int> GetRowsRead(int pupilRadius, int height) const;
    SBand CropBand(const GreyView& polar, int pupilRadius) const;
    static std::vector<SWeightedColumn> GetSideColumns(const SSector& side);
    /// Of the weighted grey differences between rows.
    static const Utils::CWeightedDifferenceKeys& GetRiseKeys();
    std::vector<double> GetRadialProfile(const SBand& band, const std::vector<SWeightedColumn>& columns) const;
    SSelection SearchSide(const SBand& band, const SSector& side, int minOffset) const;
    static SBestCandidate ScoreCandidates(const SBand& band, int firstColumn, const std::vector<int>& radii,
                                          int pupilRadius);
    SSideRadii ReconcileSides(const SSelection& right, const SSelection& left, const SBestCandidate& bestRight,
                              const SBestCandidate& bestLeft) const;
    static Utils::CContour<double> RadiiToPoints(Utils::SPoint2D<double>& centre, const SSideRadii& radii,
                                                 const Utils::CCircle<int>& pupil);
    static void FitBoundary(Utils::CContour<double>& contour, Utils::CFourierRep<double>& boundary,
                            const Utils::SPoint2D<double>& centre);

    int minOffset_;
    int maxRadius_;
    int maxSideDifference_;
    int variant_ = 0;
    int step_ = 5; ///< rows between the two samples of a radial difference
};

} // namespace Velnor::Segmentation
