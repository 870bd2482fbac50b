#pragma once

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/Pupil/CandidateStore.h"
#include "Segmentation/Pupil/DiscStatistics.h"
#include "Segmentation/Pupil/EdgePupilFinderParameters.h"
#include "Utils/CircleCandidate.h"
#include "Utils/ImageTypes.h"

#include <initializer_list>
#include <vector>

namespace Velnor::Segmentation
{

/// Finds pupil candidates in a whole image: dark, even discs whose edge shows in a reduced working image.
class CEdgePupilFinder
{
public:
    using Contours = std::vector<Utils::CContour<int>>;
    using Candidates = std::vector<Utils::SCircleCandidate>;

    /// A search ranks this many candidates at most, the best of all that it stored, and a stage tries pupils from them
    /// alone. Of 1,731 real images, on every road, no stage gave an iris search to a candidate ranked later than the
    /// 73rd, in an image enlarged to 1000 by 750, or the 43rd of an ISO masked image. A lattice of targets stored
    /// 16,632 in one search, nearly all of them merged arcs, with 2.2 million points.
    static constexpr std::size_t kMaxRankedCandidates = 256;

    void SetParameters(const SEdgePupilFinderParameters& parameters);

    /// In pixels of the full resolution. Call it after SetParameters.
    void SetMaxPupilRadius(double radius) { parameters_.maxPupilRadius = radius / parameters_.workingFactor; }
    void SetWorkingSize(int width, int height);

    /// Replaces `contours` by the candidates, best first, in the image's coordinates: at most 256, as many as a stage
    /// can try.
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

    /// `merged` becomes the circles that pairs of the arcs make together, in the order of the pairs. Each pair tried
    /// costs its points, which are taken from `numPointsLeft`; a pair that would cost more than is left ends the
    /// merging, as though the arcs had no more pairs.
    void MergeCircleCandidates(Candidates& merged, const Candidates& found, double& numPointsLeft) const;

private:
    double ResampleToWorkingSize(GreyImage& working, const GreyView& image) const;
    void FindInWorkingImage(Contours& contours, const GreyImage& working) const;
    void CalculateEdgeImageLocalMaxFirst(GreyImage& edge, const GreyImage& working) const;
    void CalculateEdgeImageMaskFirst(GreyImage& edge, const GreyImage& working) const;
    GreyImage CalculateGradient(const GreyImage& working) const;
    void EraseReflections(GreyImage& edge, const GreyImage& working) const;

    /// Replaces `arcs` by the circles of the contours of an edge image.
    void FindArcs(Candidates& arcs, const GreyImage& binary) const;
    bool EstimateCandidates(CCandidateStore& store, const Candidates& found, CDiscStatistics& discs,
                            double& numMergedPointsLeft, double pupilGreyThreshold) const;
    /// The angular coverage of each candidate in turn, up to where the discs would be spent, and the announcement of
    /// the discs that the judging of those candidates measures.
    std::vector<int> AnnounceDiscs(std::initializer_list<const Candidates*> lists, CDiscStatistics& discs) const;
    void AppendMerged(Candidates& merged, const Utils::SCircleCandidate& first,
                      const Utils::SCircleCandidate& second) const;
    bool HasEnoughCoverage(int coverage, int radius) const;

    SEdgePupilFinderParameters parameters_;
    bool localMaxFirst_ = false;
};

} // namespace Velnor::Segmentation
