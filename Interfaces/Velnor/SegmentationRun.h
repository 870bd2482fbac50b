#pragma once

#include "Segmentation/SegmenterBase.h"

#include <Velnor/Records.hpp>

#include <memory>

// The way from an eye image to its normalised image, for both interfaces.
namespace VELImpl
{

using Velnor::GreyImage;
using Velnor::GreyView;
using Velnor::Segmentation::CSegmenterBase;
using Velnor::Segmentation::SSegmentationInfo;

/// Segments the image on the road that its type and device choose, normalises it and measures the visible iris.
/// Type and device may be any int; an unknown type counts as a whole eye. A region of all zeros is the whole image.
/// @return false, with a percentage of -1, if no pupil and iris were found or a step failed
/// @throws std::invalid_argument for a whole eye with an unknown device, a KV3T image of another size, or a bad region
bool RunSegmentation(GreyImage& normalised, SSegmentationInfo& info, double& irisAreaPercentage, const GreyView& eye,
                     int captureDevice, int imageType, const vigra::Rect2D& roi);

/// The segmenter for whole eyes from any camera.
std::unique_ptr<CSegmenterBase> CreateStandardSegmenter(const vigra::Rect2D& roi, int width, int height);

/// From 0 to 100, with two decimals.
double GetIrisAreaPercentage(const GreyView& eye, const SSegmentationInfo& info);

/// Truncates the circles that were found. The area percentage is left for the caller.
VEL::SSegmentationResult MakeSegmentationResult(const SSegmentationInfo& info);

/// Such an image is taken for an iris that is unwrapped already.
inline bool HasNormalisedSize(int width, int height)
{
    return width == Velnor::kNormalisedWidth && height == Velnor::kNormalisedHeight;
}

/// The wider refusal of some functions. Hosts may rely on either.
inline bool HasNormalisedSide(int width, int height)
{
    return width == Velnor::kNormalisedWidth || height == Velnor::kNormalisedHeight;
}

} // namespace VELImpl
