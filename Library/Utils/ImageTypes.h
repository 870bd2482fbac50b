#pragma once

#include <vigra/basicimage.hxx>
#include <vigra/basicimageview.hxx>

#include <cstddef>

namespace Velnor
{

/// An 8-bit grey image that owns its pixels.
using GreyImage = vigra::BasicImage<unsigned char>;

/// 8-bit grey pixels owned by someone else. Its stride equals its width, unless a function says otherwise.
using GreyView = vigra::BasicImageView<unsigned char>;

using BinaryImage = vigra::BasicImage<bool>;
using RealImage = vigra::BasicImage<double>;

/// The normalised iris image: one column for each direction, rows from the pupil outwards.
constexpr int kNormalisedWidth = 512;
constexpr int kNormalisedHeight = 72;

/// The value of a normalised pixel that shows no iris.
constexpr unsigned char kUnusablePixel = 0;

inline GreyView MakeView(const GreyImage& image)
{
    return {image.data(), image.width(), image.height()};
}

template <typename TImage>
std::size_t GetNumPixels(const TImage& image)
{
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
}

/// A constant view still describes a buffer that may be written.
inline unsigned char* GetWritableRow(const GreyView& view, int y)
{
    return const_cast<unsigned char*>(view[y]);
}

} // namespace Velnor
