#pragma once

#include "Utils/ImageTypes.h"

#include <vigra/inspectimage.hxx>

#include <algorithm>

// Whole-image operations. Images that meet in one call have the same size; masks hold 0 and 1.
namespace Velnor::Image
{

using GreyRange = vigra::FindMinMax<unsigned char>;

/// Gives the image this size; new pixels are 0, and an image that has the size keeps its pixels.
void ResizeImage(GreyImage& image, int width, int height);

/// A view cannot be resized: always throws CImageError.
void ResizeImage(GreyView& view, int width, int height);

/// A copy of a region that lies inside the image.
GreyImage CopyRegion(const GreyView& image, const vigra::Rect2D& region);

/// A copy in the given size, by VIGRA's linear interpolation, which smooths before it shrinks.
void ResampleImage(GreyImage& destination, const GreyView& source, const vigra::Size2D& size);

/// The darkest and the brightest grey level. The view may have any stride.
GreyRange GetGreyRange(const GreyView& image);

/// The box around the pixels of a region that are not 0; empty if there are none.
vigra::Rect2D GetBoundingBox(const GreyImage& mask, const vigra::Rect2D& region);

/// destination = operation(source), pixel by pixel.
template <typename TDestination, typename TSource, typename Operation>
void TransformPixels(TDestination& destination, const TSource& source, Operation operation)
{
    destination.resize(source.size());
    std::transform(source.data(), source.data() + GetNumPixels(source), destination.begin(), operation);
}

/// destination = operation(first, second), pixel by pixel.
template <typename TDestination, typename TFirst, typename TSecond, typename Operation>
void CombinePixels(TDestination& destination, const TFirst& first, const TSecond& second, Operation operation)
{
    destination.resize(first.size());
    std::transform(first.data(), first.data() + GetNumPixels(first), second.data(), destination.begin(), operation);
}

template <typename TMask, typename TSource>
void ThresholdAtOrAbove(TMask& mask, const TSource& source, unsigned char threshold)
{
    TransformPixels(mask, source, [=](unsigned char pixel) { return pixel >= threshold; });
}

template <typename TMask, typename TSource>
void ThresholdAtOrBelow(TMask& mask, const TSource& source, unsigned char threshold)
{
    TransformPixels(mask, source, [=](unsigned char pixel) { return pixel <= threshold; });
}

template <typename TMask>
void CombineMasksAnd(TMask& mask, const TMask& first, const TMask& second)
{
    CombinePixels(mask, first, second, [](auto a, auto b) { return a != 0 && b != 0; });
}

/// 1 where low <= pixel <= high.
template <typename TMask, typename TSource>
void ThresholdBetween(TMask& mask, const TSource& source, unsigned char low, unsigned char high)
{
    TMask atOrBelow;
    ThresholdAtOrBelow(atOrBelow, source, high);
    ThresholdAtOrAbove(mask, source, low);
    CombineMasksAnd(mask, mask, atOrBelow);
}

template <typename TMask>
void ReplaceWhereMasked(GreyImage& image, const TMask& mask, unsigned char value)
{
    CombinePixels(image, image, mask, [=](unsigned char pixel, auto masked) { return masked != 0 ? value : pixel; });
}

} // namespace Velnor::Image
