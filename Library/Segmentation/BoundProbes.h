// Probes at the bounds of the steps whose work grows with what a picture holds. In the ordinary build a probe is the
// bound itself and costs nothing more. Built with VELNOR_MEASURE_BOUNDS, which no host may use, every bound is lifted
// and each probe keeps the most that its step needed instead, so that real eyes show how far the bounds lie above them.
// A need counts up to where the request's result is decided: the pupil searches of all the stages that run, each in
// full, and a stage's candidates up to its last iris search, after which nothing that it does changes a result.
#pragma once

#include <vigra/diff2d.hxx>

#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace Velnor::Segmentation::Bounds
{

/// The measuring build hands these out by number: append only.
enum class EBound
{
    kArcs,                   ///< of one edge image
    kMergedPoints,           ///< of the pairs of arcs that one pupil search merges
    kDiscPixels,             ///< of the discs that one pupil search measures
    kRankedCandidates,       ///< the rank of the last candidate that a stage gives an iris search
    kPolarRefinements,       ///< of a stage, up to its last iris search
    kIrisSearchesOfAStage,   ///< distinct pupils, those passed over included
    kIrisSearchesOfARequest, ///< of all its stages
    kStartingReflections,    ///< of a KV3T request
    kWorkingPixels,          ///< of the working image of a pupil search
};

#ifdef VELNOR_MEASURE_BOUNDS
inline constexpr bool kAreLifted = true;
#else
inline constexpr bool kAreLifted = false;
#endif

/// What one kind of step needed at most, in pictures or working images of one size, since the last TakeNeeds.
struct SNeed
{
    EBound bound;
    vigra::Size2D size;
    double limit; ///< what the ordinary build allows it
    double amount;
};

/// Keeps the most of `amount` for the bound and the size. Only the measuring build has it; its needs are per thread.
void KeepNeed(EBound bound, const vigra::Size2D& size, double limit, double amount);

/// The needs kept in this thread, which are then forgotten. Only the measuring build has it.
std::vector<SNeed> TakeNeeds();

/// The bound; in the measuring build, the largest count that T holds exactly, which no step reaches.
template <typename T>
constexpr T Lift(T bound)
{
    if constexpr (!kAreLifted)
        return bound;
    else if constexpr (std::is_floating_point_v<T>)
        return T(std::size_t{1} << std::numeric_limits<T>::digits);
    else
        return std::numeric_limits<T>::max();
}

/// Notes that a step needs `amount()` where the ordinary build allows it `limit`, in a picture or working image of
/// `size`. Only the measuring build calls `amount`, so that the ordinary one does no work for it.
template <typename TAmount>
void Note([[maybe_unused]] EBound bound, [[maybe_unused]] const vigra::Size2D& size, [[maybe_unused]] double limit,
          [[maybe_unused]] TAmount&& amount)
{
    if constexpr (kAreLifted)
        KeepNeed(bound, size, limit, static_cast<double>(amount()));
}

} // namespace Velnor::Segmentation::Bounds
