#include "Segmentation/Pupil/CandidateStore.h"

namespace Velnor::Segmentation
{

void CCandidateStore::Add(double score, const Utils::SCircleCandidate& candidate)
{
    const std::size_t arrival = numAdded_++;
    if (!best_ || score < best_->score)
        best_ = SBest{score, arrival, candidate.contour};

    // The best may be among these, so that the others still fill the ranking without it.
    const RankKey key{score / candidate.circle.GetRadius(), score, arrival};
    if (byScoreOverRadius_.size() < capacity_)
    {
        byScoreOverRadius_.emplace(key, candidate.contour);
        return;
    }
    if (!(key < byScoreOverRadius_.rbegin()->first))
        return;
    // The last of a full ranking makes room, and its node is reused. Its contour is replaced by a copy of the new one
    // rather than assigned, which would keep the larger storage of the two.
    auto last = byScoreOverRadius_.extract(std::prev(byScoreOverRadius_.end()));
    last.key() = key;
    last.mapped() = Utils::CContour<int>(candidate.contour);
    byScoreOverRadius_.insert(std::move(last));
}

void CCandidateStore::Rank(Contours& contours) const
{
    contours.clear();
    if (!best_)
        return;
    contours.push_back(best_->contour);
    for (auto entry = byScoreOverRadius_.begin(); entry != byScoreOverRadius_.end() && contours.size() < capacity_;
         ++entry)
        if (std::get<2>(entry->first) != best_->arrival)
            contours.push_back(entry->second);
}

} // namespace Velnor::Segmentation
