#pragma once

#include "Utils/CircleCandidate.h"
#include "Utils/FourierRep.h"
#include "Utils/ImageTypes.h"
#include "Utils/Signal.h"

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace Velnor::Segmentation
{

/// The edge that a stage has found in polar images, by the rounded candidate circle about which it looked: each edge
/// threshold finds the same circles again, and a search looks about each once.
class CPolarRefinements
{
public:
    /// A stage looks for the edge about this many circles at most, and then ends as though its candidates had run
    /// out. Of 1,731 real images, on every road, no stage had looked about more than 13 by its last iris search, in an
    /// image enlarged to 1000 by 750, and none of the others about more than 3. Seven equal dark discs made a stage
    /// refine 22, about 7 circles again and again, as each edge threshold found them anew.
    static constexpr std::size_t kMaxCircles = 39;

    struct SBoundary
    {
        Utils::SPoint2D<double> centre;
        Utils::CFourierRep<double> boundary;
    };

    /// What the edge about the circle gave, or nothing once the search has looked about 39 other circles.
    const SBoundary* Find(const Utils::CCircle<int>& circle, const GreyView& image);

    std::size_t GetNumCircles() const { return known_.size(); }

private:
    std::map<std::tuple<int, int, int>, SBoundary> known_;
};

/// Turns a pupil candidate into a boundary that follows the edge in the image. A small candidate, or one whose refined
/// boundary is implausible, gets a plain fit of its own contour. A mean radius above 0 means success. Returns false,
/// and changes neither, if the candidate needs an edge that `refinements` may no longer look for.
bool RefinePupilBoundary(Utils::SPoint2D<double>& centre, Utils::CFourierRep<double>& boundary,
                         const Utils::SCircleCandidate& candidate, const GreyView& image,
                         CPolarRefinements& refinements);

/// Finds the pupil edge near a rough circle, in the polar image about that circle's centre: one edge point in each of
/// 16 sectors, then a Fourier fit of the points that agree.
class CUnwrapPupilBoundaryRefine
{
public:
    /// Variant 3 searches a narrower band; every other value gives the defaults.
    void SetVariant(int variant) { variant_ = variant; }

    /// How many rows of the polar image the search reads for a circle of this radius.
    int GetNumRowsRead(int radius) const { return radius + GetBandHalfWidth(); }

    /// Without success the boundary is empty and the centre (0, 0).
    /// @throws CSegmentationError if the polar image is not 512 wide
    void Refine(Utils::CFourierRep<double>& boundary, Utils::SPoint2D<double>& centre,
                const Utils::CCircle<double>& circle, const GreyImage& polar) const;

    /// Gives the boundary as 512 points too. The contour is empty without success, and for a radius of at most
    /// 20 times `factor`, which is not searched.
    /// @throws CSegmentationError if the polar image is not 512 wide
    void RefineToContour(Utils::CContour<double>& contour, Utils::CFourierRep<double>& boundary,
                         const Utils::CCircle<int>& circle, const GreyImage& polar, int order, double factor) const;

    /// The search of both forms. The circle becomes the centre of the fit with its mean radius, or zero.
    void FindBoundary(Utils::CFourierRep<double>& boundary, Utils::CCircle<double>& circle, const GreyImage& polar,
                      int order) const;

    /// Which peak of a sector's profile is the pupil edge, given how many of its 32 columns are free of reflections.
    std::optional<int> ChooseEdgeRow(const std::vector<Utils::SPeak>& peaks, int numCleanColumns) const;

private:
    bool IsNarrow() const { return variant_ == 3; }
    int GetBandHalfWidth() const { return IsNarrow() ? 10 : halfWidth_; }
    Utils::CContour<int> FindEdgePoints(const Utils::CCircle<double>& circle, const GreyImage& polar) const;

    int halfWidth_ = 20;
    int variant_ = 0;
};

} // namespace Velnor::Segmentation
