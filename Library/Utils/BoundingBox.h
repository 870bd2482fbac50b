#pragma once

#include "Utils/Point2D.h"

namespace Velnor::Utils
{

/// The box around integer points. Its maxima start at 0 and its minima at a given corner.
class CBoundingBox
{
public:
    explicit CBoundingBox(const SPoint2D<int>& initialMinimum) : min_(initialMinimum) {}

    void Add(const SPoint2D<int>& point)
    {
        min_ = {std::min(min_.x, point.x), std::min(min_.y, point.y)};
        max_ = {std::max(max_.x, point.x), std::max(max_.y, point.y)};
    }

    /// A coordinate that raises the maximum is not tested against the minimum, so the box can miss its first points.
    /// Stored templates depend on this.
    void AddMaximumFirst(const SPoint2D<int>& point)
    {
        AddMaximumFirst(min_.x, max_.x, point.x);
        AddMaximumFirst(min_.y, max_.y, point.y);
    }

    SPoint2D<int> GetHalfSize() const { return {(max_.x - min_.x) / 2, (max_.y - min_.y) / 2}; }
    SPoint2D<int> GetCentre() const { return {min_.x + GetHalfSize().x, min_.y + GetHalfSize().y}; }

private:
    static void AddMaximumFirst(int& minimum, int& maximum, int value)
    {
        if (value > maximum)
            maximum = value;
        else if (value < minimum)
            minimum = value;
    }

    SPoint2D<int> min_;
    SPoint2D<int> max_;
};

} // namespace Velnor::Utils
