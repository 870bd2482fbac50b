#pragma once

// What both interfaces do where a host's call enters the library.

#include <limits>

namespace VELImpl
{

/// The result of `work`, or `failure` if it throws anything.
template <typename Result, typename Work>
Result ResultOr(Result failure, const Work& work) noexcept
{
    try
    {
        return work();
    }
    catch (...)
    {
        return failure;
    }
}

/// Whether `work` ends without throwing.
template <typename Work>
bool Succeeds(const Work& work) noexcept
{
    return ResultOr(false, [&] {
        work();
        return true;
    });
}

/// Only such a size may reach the pixels.
constexpr bool IsAcceptableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= std::numeric_limits<int>::max() / height;
}

/// Lets the library reach the implementation behind a public handle.
struct SAccess
{
    template <typename Handle>
    static auto& GetImpl(const Handle& handle)
    {
        return *handle.impl_;
    }
};

} // namespace VELImpl
