#pragma once

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/Pupil/DiscStatistics.h"
#include "Segmentation/Pupil/EdgePupilFinderParameters.h"
#include "Utils/CircleCandidate.h"
#include "Utils/ImageTypes.h"

#include <map>
#include <vector>

namespace Velnor::Segmentation
{

/// Finds pupil candidates in a whole image: dark, even discs whose edge shows in a reduced working image.
class CEdgePupilFinder
{
public:
    using Contours = std::vector<Utils::CContour<int>>;
    using Candidates = std::vector<Utils::SCircleCandidate>;

    /// By score, the best and lowest first; equal scores keep the order in which they came.
    using CandidateStore = std::multimap<double, Utils::SCircleCandidate>;

    void SetParameters(const SEdgePupilFinderParameters& parameters);

    /// In pixels of the full resolution. Call it after SetParameters.
    void SetMaxPupilRadius(double radius) { parameters_.maxPupilRadius = radius / parameters_.workingFactor; }
    void SetWorkingSize(int width, int height);

    /// Replaces `contours` by the candidates, best first, in the image's coordinates.
    /// @throws CSegmentationError or CImageFilterError if the image is too thin to be searched
    void Find(Contours& contours, const GreyView& image) const;
    void Find(Contours& contours, const GreyImage& image) const { Find(contours, MakeView(image)); }

    // The steps of the search, all on the working image.

    /// The greatest mean grey level that a pupil may have.
    double CalculateThreshold(const Image::GreyRange& range) const;

    /// Appends one edge threshold for each factor of the parameters.
    void CalculateAdaptiveThresholds(std::vector<unsigned char>& thresholds, const GreyImage& edge) const;

    /// Whether the disc may be a pupil. The caller sets the coverage; if that suffices, the rest is measured.
    bool CheckCandidateRegion(SCandidateStatistics& statistics, CDiscStatistics& discs,
                              const Utils::CCircle<int>& circle, double pupilGreyThreshold) const;

    /// `refined` becomes `found`, followed by the circles that pairs of its arcs make together.
    void RefineCircleCandidates(Candidates& refined, const Candidates& found) const;

    /// The best candidate leads; the others follow by score over radius, which favours large circles.
    static void RankCandidates(Contours& contours, const CandidateStore& store);

private:
    double ResampleToWorkingSize(GreyImage& working, const GreyView& image) const;
    void FindInWorkingImage(Contours& contours, const GreyImage& working) const;
    void CalculateEdgeImageLocalMaxFirst(GreyImage& edge, const GreyImage& working) const;
    void CalculateEdgeImageMaskFirst(GreyImage& edge, const GreyImage& working) const;
    GreyImage CalculateGradient(const GreyImage& working) const;
    void EraseReflections(GreyImage& edge, const GreyImage& working) const;

    void EstimateCandidates(CandidateStore& store, const GreyImage& binary, CDiscStatistics& discs,
                            double pupilGreyThreshold) const;
    void AppendMerged(Candidates& refined, const Utils::SCircleCandidate& first,
                      const Utils::SCircleCandidate& second) const;
    bool HasEnoughCoverage(int coverage, int radius) const;

    SEdgePupilFinderParameters parameters_;
    bool localMaxFirst_ = false;
};

} // namespace Velnor::Segmentation
