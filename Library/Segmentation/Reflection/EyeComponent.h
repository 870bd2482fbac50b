#pragma once

#include "Utils/Circle.h"

#include <array>
#include <cstdint>
#include <utility>

/// One boundary of a candidate eye, a pupil or an iris, in pixels of the full image.
class EyeComponent
{
public:
    EyeComponent() = default;
    EyeComponent(const Velnor::Utils::CCircle<double>& circle, Velnor::Utils::CContour<double> contour)
        : circle_(circle), contour_(std::move(contour))
    {}
    virtual ~EyeComponent() = default;

    Velnor::Utils::CCircle<double> circle_;
    Velnor::Utils::CContour<double> contour_;

    // Room for statistics; nothing computes them, so they stay empty and zero.
    Velnor::Utils::CContour<int> intContour_;
    std::array<std::int32_t, 5> counts_{};
    std::array<double, 12> measures_{};
};

/// A pupil with the iris that was found around it.
class PairStats
{
public:
    PairStats() = default;
    PairStats(const Velnor::Utils::CCircle<double>& pupilCircle, const Velnor::Utils::CContour<double>& pupilContour,
              const Velnor::Utils::CCircle<double>& irisCircle, const Velnor::Utils::CContour<double>& irisContour)
        : pupil_(pupilCircle, pupilContour), iris_(irisCircle, irisContour)
    {}
    virtual ~PairStats() = default;

    EyeComponent pupil_;
    EyeComponent iris_;

    // Room for statistics; nothing computes them, so they stay zero.
    std::array<double, 5> scores_{};
    std::array<std::int32_t, 2> counts_{};
};
