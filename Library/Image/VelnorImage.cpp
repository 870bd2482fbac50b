/*
 * Creates, frees, copies and subsamples grey images whose rows follow each other without padding.
 * Creation and copying share one allocator, which reports failure as null. Creation turns that
 * into an exception, copying into false.
 */
#include "Image/VelnorImage.h"

#include "Image/ImageError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Velnor::Image
{
namespace
{

unsigned char* AllocatePixels(unsigned width, unsigned height)
{
    const std::uint64_t size = std::uint64_t{width} * height;
    if (size > PTRDIFF_MAX)
        return nullptr;
    // malloc(0) may return null, which callers would take for failure, so an empty image gets one
    // byte.
    return static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(size, 1)));
}

std::size_t GetSize(const VelnorImage& image)
{
    return std::size_t{image.width} * image.height;
}

} // namespace

VelnorImage* CreateVelnorImage(unsigned width, unsigned height, bool zeroFill)
{
    VelnorImagePtr image(static_cast<VelnorImage*>(std::malloc(sizeof(VelnorImage))));
    if (!image)
        VELNOR_THROW(CImageError, "Unable to allocate memory for VelnorImage header");
    *image = {width, height, AllocatePixels(width, height)};
    // The header is already filled in, so on a throw the deleter can free it along with its null
    // data.
    if (!image->data)
        VELNOR_THROW(CImageError, "Unable to allocate image memory for size (r,c): (" + std::to_string(height) + ", " +
                                      std::to_string(width) + ")");
    if (zeroFill)
        std::fill_n(image->data, GetSize(*image), 0);
    return image.release();
}

void FreeVelnorImage(VelnorImage** image)
{
    if (!image || !*image)
        return;
    std::free((*image)->data);
    std::free(*image);
    *image = nullptr;
}

bool CopyVelnorImage(const VelnorImage* source, VelnorImage* destination)
{
    if (!source || !destination || !source->data)
        return false;
    if (destination->width != source->width || destination->height != source->height || !destination->data)
    {
        std::free(destination->data);
        destination->data = AllocatePixels(source->width, source->height);
        // The destination now has null data and its old size; the test above makes a later copy
        // allocate again.
        if (!destination->data)
            return false;
        destination->width = source->width;
        destination->height = source->height;
    }
    std::copy_n(source->data, GetSize(*source), destination->data);
    return true;
}

bool SubsampleVelnorImage(const VelnorImage* source, unsigned factor, VelnorImage* destination)
{
    if (!source || !destination || !source->data || !destination->data || factor == 0)
        return false;
    if (destination->width != source->width / factor || destination->height != source->height / factor)
        return false;

    // Both coordinates scale by the factor: with source width 7 and factor 2, y = 1 and x = 2 read
    // index (7 + 2) * 2 = 18, which is row 2, column 4.
    unsigned char* pixel = destination->data;
    for (std::size_t y = 0; y < destination->height; ++y)
        for (std::size_t x = 0; x < destination->width; ++x)
            *pixel++ = source->data[(y * source->width + x) * factor];
    return true;
}

} // namespace Velnor::Image
