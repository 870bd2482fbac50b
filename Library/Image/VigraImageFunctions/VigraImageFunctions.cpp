#include "Image/VigraImageFunctions/VigraImageFunctions.h"

#include "Image/ImageError.h"

#include <vigra/copyimage.hxx>
#include <vigra/resizeimage.hxx>

namespace Velnor::Image
{

void ResizeImage(GreyImage& image, int width, int height)
{
    image.resize(width, height);
}

void ResizeImage(GreyView& /*view*/, int /*width*/, int /*height*/)
{
    VELNOR_THROW(CImageError, "Cannot resize a view to an image");
}

GreyImage CopyRegion(const GreyView& image, const vigra::Rect2D& region)
{
    GreyImage copy(region.size());
    vigra::copyImage(vigra::srcImageRange(image, region), vigra::destImage(copy));
    return copy;
}

void ResampleImage(GreyImage& destination, const GreyView& source, const vigra::Size2D& size)
{
    destination.resize(size);
    if (size == source.size())
        vigra::copyImage(vigra::srcImageRange(source), vigra::destImage(destination));
    else
        vigra::resizeImageLinearInterpolation(vigra::srcImageRange(source), vigra::destImageRange(destination));
}

GreyRange GetGreyRange(const GreyView& image)
{
    // A plain loop vectorises; feeding the functor pixel by pixel does not.
    unsigned char darkest = 255;
    unsigned char brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        std::for_each(image[y], image[y] + image.width(), [&](unsigned char pixel) {
            darkest = std::min(darkest, pixel);
            brightest = std::max(brightest, pixel);
        });

    GreyRange range;
    range(darkest);
    range(brightest);
    return range;
}

vigra::Rect2D GetBoundingBox(const GreyImage& mask, const vigra::Rect2D& region)
{
    vigra::Rect2D box;
    for (int y = region.top(); y < region.bottom(); ++y)
        for (int x = region.left(); x < region.right(); ++x)
            if (mask(x, y) != 0)
                box |= vigra::Point2D(x, y);
    return box;
}

} // namespace Velnor::Image
