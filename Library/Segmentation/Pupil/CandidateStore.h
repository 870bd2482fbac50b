#pragma once

#include "Utils/CircleCandidate.h"

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace Velnor::Segmentation
{

/// Scored pupil candidates, the lowest score best, in the order in which the iris searches take them: the best first,
/// then the others by score over radius, which favours large circles. Equal keys keep the order in which the candidates
/// came. Only the first `capacity` of that ranking are kept, and only their contours are copied.
class CCandidateStore
{
public:
    using Contours = std::vector<Utils::CContour<int>>;

    /// At least 1.
    explicit CCandidateStore(std::size_t capacity) : capacity_(capacity) {}

    /// Copies the candidate's contour only if the candidate is among the first `capacity` so far.
    void Add(double score, const Utils::SCircleCandidate& candidate);

    /// Replaces `contours` by those of the ranking, at most `capacity`.
    void Rank(Contours& contours) const;

private:
    struct SBest
    {
        double score;
        std::size_t arrival;
        Utils::CContour<int> contour;
    };

    /// Score over radius, then score, then arrival.
    using RankKey = std::tuple<double, double, std::size_t>;

    std::size_t capacity_;
    std::size_t numAdded_ = 0;
    std::optional<SBest> best_;
    std::map<RankKey, Utils::CContour<int>> byScoreOverRadius_;
};

} // namespace Velnor::Segmentation
