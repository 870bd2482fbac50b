#pragma once

#include <algorithm>
#include <cmath>

namespace Velnor::Utils
{

constexpr double kPi = 3.14159265358979323846;

/// Rounds half away from zero.
inline double Round(double value)
{
    return value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
}

/// Truncates towards zero, and is defined for every double: a degenerate fit can deliver anything.
/// The result saturates far outside any image, yet low enough that a few results can be added without overflow.
/// A value that is not a number gives the lower limit.
inline int Truncate(double value)
{
    constexpr double kLimit = 1 << 28;
    return static_cast<int>(std::min(kLimit, std::max(-kLimit, value)));
}

/// Rounds half away from zero, with the limits of Truncate.
inline int RoundToInt(double value)
{
    return Truncate(value >= 0.0 ? value + 0.5 : value - 0.5);
}

/// Rounds half up into 0 ... 255.
inline unsigned char RoundToGrey(double value)
{
    return static_cast<unsigned char>(static_cast<int>(std::min(255.0, std::max(0.0, value)) + 0.5));
}

/// The index of a pixel line of the given size for a position that may lie outside it.
inline int ClampToIndex(double position, int size)
{
    return static_cast<int>(std::min(size - 1.0, std::max(0.0, position)));
}

template <typename T>
constexpr T Square(T value)
{
    return value * value;
}

} // namespace Velnor::Utils
