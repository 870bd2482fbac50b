#pragma once

#include "Utils/ImageTypes.h"

#include <Velnor/Records.hpp>

namespace VELImpl
{

/// Sets all measures to -1, then computes one after the other. False as soon as one fails.
bool MeasureQuality(VEL::ISO::SImageQualityMetric& metric, const Velnor::GreyView& image,
                    const vigra::Rect2D& region) noexcept;

constexpr VEL::EImageType GetImageTypeOfKind(VEL::ISO::EIrisImageType kind)
{
    return kind == VEL::ISO::kCropped ? VEL::kIsoCroppedImage : VEL::kIsoMaskedImage;
}

} // namespace VELImpl
