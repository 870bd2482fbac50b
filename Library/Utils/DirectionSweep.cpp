#include "Utils/DirectionSweep.h"

#include <algorithm>
#include <utility>

namespace Velnor::Utils
{
namespace
{

/// The numbers of directions that the library sweeps are constants of its steps; a few more are made anew each time.
constexpr std::size_t kMaxKeptSweeps = 8;

void Sweep(std::vector<SPoint2D<double>>& directions, int numDirections)
{
    directions.clear();
    directions.reserve(std::max(numDirections, 0));
    CDirectionSweep direction(numDirections);
    for (int i = 0; i < numDirections; ++i, direction.Advance())
        directions.push_back({direction.GetCos(), direction.GetSin()});
}

} // namespace

const std::vector<SPoint2D<double>>& GetSweptDirections(int numDirections)
{
    thread_local std::vector<std::pair<int, std::vector<SPoint2D<double>>>> kept;
    thread_local std::vector<SPoint2D<double>> other;
    for (const auto& [number, directions] : kept)
        if (number == numDirections)
            return directions;
    if (kept.size() < kMaxKeptSweeps)
    {
        kept.emplace_back(numDirections, std::vector<SPoint2D<double>>());
        Sweep(kept.back().second, numDirections);
        return kept.back().second;
    }
    Sweep(other, numDirections);
    return other;
}

} // namespace Velnor::Utils
