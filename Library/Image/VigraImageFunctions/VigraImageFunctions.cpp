#include "Image/VigraImageFunctions/VigraImageFunctions.h"

#include "Image/ImageError.h"

#include <vigra/copyimage.hxx>
#include <vigra/resizeimage.hxx>
#include <vigra/tinyvector.hxx>

#include <cstring>

namespace Velnor::Image
{
namespace
{

/// Half of VIGRA's resize: each column of the source becomes a row of the destination.
///
/// Its smoothing is recursive, so along one column each step waits for the one before. Neighbouring columns are
/// therefore handed to it as the channels of one pixel, which it computes side by side with the very same arithmetic.
template <typename TDestination, typename TSource>
void ResampleColumnsToRows(TDestination& destination, const TSource& source)
{
    constexpr int kLanes = 8;
    constexpr int kNumBundles = 2; // VIGRA resizes nothing narrower
    using Pixel = typename TSource::value_type;
    using RealBundle = vigra::TinyVector<double, kLanes>;
    using Result = vigra::NumericTraits<typename TDestination::value_type>;

    vigra::BasicImage<vigra::TinyVector<Pixel, kLanes>> bundles(kNumBundles, source.height());
    vigra::BasicImage<RealBundle> resized(kNumBundles, destination.width());
    for (int first = 0; first < source.width(); first += kNumBundles * kLanes)
    {
        const int count = std::min<int>(kNumBundles * kLanes, source.width() - first);
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(static_cast<void*>(bundles[y]), source[y] + first, count * sizeof(Pixel));
        vigra::resizeImageLinearInterpolation(
            vigra::srcImageRange(bundles, vigra::StandardConstValueAccessor<RealBundle>()),
            vigra::destImageRange(resized));
        for (int x = 0; x < count; ++x)
            std::transform(resized.columnBegin(x / kLanes), resized.columnEnd(x / kLanes), destination[first + x],
                           [=](const RealBundle& bundle) { return Result::fromRealPromote(bundle[x % kLanes]); });
    }
}

} // namespace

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
    {
        RealImage between(size.y, source.width(), vigra::SkipInitialization);
        ResampleColumnsToRows(between, source);
        ResampleColumnsToRows(destination, between);
    }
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
