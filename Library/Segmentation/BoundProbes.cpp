// Only in the measuring build: what the probes keep.

#include "Segmentation/BoundProbes.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace Velnor::Segmentation::Bounds
{
namespace
{

using NeedKey = std::tuple<EBound, int, int>;

/// A host may run requests in several threads; each takes the needs of its own.
thread_local std::map<NeedKey, SNeed> needs;

} // namespace

void KeepNeed(EBound bound, const vigra::Size2D& size, double limit, double amount)
{
    const auto [entry, isNew] = needs.try_emplace({bound, size.x, size.y}, SNeed{bound, size, limit, amount});
    if (!isNew)
        entry->second.amount = std::max(entry->second.amount, amount);
}

std::vector<SNeed> TakeNeeds()
{
    std::vector<SNeed> taken;
    taken.reserve(needs.size());
    for (const auto& entry : needs)
        taken.push_back(entry.second);
    needs.clear();
    return taken;
}

} // namespace Velnor::Segmentation::Bounds
