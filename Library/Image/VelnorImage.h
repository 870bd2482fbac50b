#pragma once

#include "Utils/ImageTypes.h"

#include <memory>

/// The plain grey image record: width times height bytes, row after row.
struct VelnorImage
{
    unsigned width;
    unsigned height;
    unsigned char* data;
};

namespace Velnor::Image
{

/// The record and its pixels are two blocks from malloc.
/// @throws CImageError if either cannot be had
VelnorImage* CreateVelnorImage(unsigned width, unsigned height, bool zeroFill);

/// Frees the record, if there is one, and sets the caller's pointer to null.
void FreeVelnorImage(VelnorImage** image);

/// Reallocates a destination of another size. False for a null record, a source without pixels, or no memory.
bool CopyVelnorImage(const VelnorImage* source, VelnorImage* destination);

/// Takes every factor-th pixel of every factor-th row. False unless the destination has exactly that size.
bool SubsampleVelnorImage(const VelnorImage* source, unsigned factor, VelnorImage* destination);

struct SVelnorImageDeleter
{
    void operator()(VelnorImage* image) const { FreeVelnorImage(&image); }
};

/// Owns a record from CreateVelnorImage.
using VelnorImagePtr = std::unique_ptr<VelnorImage, SVelnorImageDeleter>;

inline GreyView ViewOf(const VelnorImage& image)
{
    return {image.data, static_cast<int>(image.width), static_cast<int>(image.height)};
}

} // namespace Velnor::Image
