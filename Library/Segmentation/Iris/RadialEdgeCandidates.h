#pragma once

#include <array>
#include <vector>

namespace Velnor::Segmentation
{

/// Three opinions on where the iris ends in a profile of outward brightness increase: the best-shaped of its highest
/// values, the highest, and one near their densest cluster. Each is a position in the profile; 0 means none.
///
/// A peak's shape is judged within `shapeReach` positions. With `tolerantCluster`, the third opinion more readily
/// joins a higher peak when the first two agree.
std::array<int, 3> FindEdgeCandidates(std::vector<double> profile, int shapeReach, bool tolerantCluster);

} // namespace Velnor::Segmentation
