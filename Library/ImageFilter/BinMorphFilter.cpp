/*
 * Computes binary erosion and dilation by combining shifted rows of a padded copy of the source
 * with a bitwise AND or OR. Apply checks its arguments and runs one pass, or two through an
 * intermediate image for opening and closing. DilateWithDisc wraps the filter for binary images,
 * with a mask drawn by VIGRA. Mask and operation must be set before Apply.
 */
#include "ImageFilter/BinMorphFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/ImageFilterError.h"

#include <vigra/flatmorphology.hxx>

#include <algorithm>
#include <functional>

namespace Velnor::ImageFilter
{
namespace
{

constexpr unsigned char kSet = 255;
constexpr unsigned char kUnset = 0;

} // namespace

void CBinMorphFilter::SetMask(const boost::shared_array<unsigned char>& mask, int width, int height)
{
    // The array is shared, not copied, so later changes to its elements affect the next Apply. It
    // must hold width * height elements, which nothing here checks.
    mask_ = mask;
    maskWidth_ = width;
    maskHeight_ = height;
}

void CBinMorphFilter::Apply(GreyImage& destination, const GreyImage& source) const
{
    if (&destination == &source || (GetNumPixels(destination) == 0 && GetNumPixels(source) == 0))
        VELNOR_THROW(CImageFilterError, "Source and dest image must not be the same");
    if (!mask_)
        VELNOR_THROW(CImageFilterError, "Mask is not set, can't morph without a mask");
    // An odd size gives the mask a middle element, which lies over the pixel being computed. A
    // size of 0 counts as even and is refused too.
    if (maskWidth_ % 2 == 0 || maskHeight_ % 2 == 0)
        VELNOR_THROW(CImageFilterError, "Mask size must not be even");
    if (operation_ == kNoMorphOperation)
        VELNOR_THROW(CImageFilterError, "No morphing operation is set, don't know what to do");

    switch (operation_)
    {
    case kErosion:
        Erode(destination, source);
        break;
    case kDilation:
        Dilate(destination, source);
        break;
    case kOpening:
    {
        GreyImage between(source.size());
        Erode(between, source);
        Dilate(destination, between);
        break;
    }
    case kClosing:
    {
        GreyImage between(source.size());
        Dilate(between, source);
        Erode(destination, between);
        break;
    }
    default:
        break;
    }
}

void CBinMorphFilter::Dilate(GreyImage& destination, const GreyImage& source) const
{
    // Starting from 0, one set pixel under the mask is enough to set the result.
    CombineUnderMask(destination, source, kUnset, std::bit_or<>());
}

void CBinMorphFilter::Erode(GreyImage& destination, const GreyImage& source) const
{
    // Starting from 255, one unset pixel under the mask clears the result. A mask without any 1
    // leaves everything set.
    CombineUnderMask(destination, source, kSet, std::bit_and<>());
}

/// Each element of the mask contributes a shifted copy of the source, a whole row at a time.
template <typename Combine>
void CBinMorphFilter::CombineUnderMask(GreyImage& destination, const GreyImage& source, unsigned char initial,
                                       Combine combine) const
{
    const int width = source.width();
    // VIGRA fills the new image with 0, so the margin counts as unset and the shifted rows need no
    // bounds checks. A 3x3 mask on a 10x8 source gives 12x10, with a margin of 1 on each side.
    GreyImage padded(width + maskWidth_ - 1, source.height() + maskHeight_ - 1);
    for (int y = 0; y < source.height(); ++y)
        std::transform(source[y], source[y] + width, padded[y + maskHeight_ / 2] + maskWidth_ / 2,
                       [](unsigned char pixel) { return pixel != 0 ? kSet : kUnset; });

    for (int y = 0; y < source.height(); ++y)
    {
        unsigned char* const row = &destination.upperLeft()(0, y);
        std::fill_n(row, width, initial);
        // Column x combines the source pixels at x + i - maskWidth_ / 2, since the margin shifts
        // the copy by half a mask; rows work alike.
        for (int j = 0; j < maskHeight_; ++j)
            for (int i = 0; i < maskWidth_; ++i)
                if (mask_[j * maskWidth_ + i] == 1)
                    std::transform(row, row + width, padded[y + j] + i, row, combine);
    }
}

void DilateWithDisc(BinaryImage& destination, const BinaryImage& source, int radius)
{
    // VIGRA decides the shape of the disc: it is the dilation of a single pixel.
    const int side = 2 * radius + 1;
    GreyImage pixel(side, side);
    // The value must be 1, since the dilation spreads it over the disc and CombineUnderMask takes
    // only mask elements equal to 1.
    pixel(radius, radius) = 1;
    const boost::shared_array<unsigned char> disc(new unsigned char[GetNumPixels(pixel)]);
    GreyView discView(disc.get(), side, side);
    vigra::discDilation(vigra::srcImageRange(pixel), vigra::destImage(discView), radius);

    CBinMorphFilter filter;
    filter.SetOperation(kDilation);
    filter.SetMask(disc, side, side);
    GreyImage grey;
    Image::TransformPixels(grey, source, [](bool isSet) { return isSet ? kSet : kUnset; });
    // The filter works between two local images, which is what lets destination and source be the
    // same.
    GreyImage dilated(source.size());
    filter.Apply(dilated, grey);
    Image::ThresholdAtOrAbove(destination, dilated, kSet);
}

} // namespace Velnor::ImageFilter
