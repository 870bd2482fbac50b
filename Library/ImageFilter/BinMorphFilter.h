#pragma once

#include "Utils/ImageTypes.h"

#include <boost/shared_array.hpp>

namespace Velnor::ImageFilter
{

enum EMorphOperation : int
{
    kNoMorphOperation = -1,
    kErosion = 0,
    kDilation = 1,
    kOpening = 2, ///< erosion, then dilation
    kClosing = 3  ///< dilation, then erosion
};

/// Binary morphology. Any source pixel that is not 0 counts as set, the outside of the image as unset.
/// The result holds 255 and 0.
class CBinMorphFilter
{
public:
    /// The structuring element, row by row. Only elements of exactly 1 take part, and it is not reflected.
    void SetMask(const boost::shared_array<unsigned char>& mask, int width, int height);
    void SetOperation(int operation) { operation_ = operation; }

    /// The destination must be at least as large as the source. An unknown operation writes nothing.
    /// @throws CImageFilterError if both are one image, mask or operation is not set, or a mask size is even
    void Apply(GreyImage& destination, const GreyImage& source) const;

private:
    void Dilate(GreyImage& destination, const GreyImage& source) const;
    void Erode(GreyImage& destination, const GreyImage& source) const;

    template <typename Combine>
    void CombineUnderMask(GreyImage& destination, const GreyImage& source, unsigned char initial,
                          Combine combine) const;

    int maskWidth_ = 0;
    int maskHeight_ = 0;
    boost::shared_array<unsigned char> mask_;
    int operation_ = kNoMorphOperation;
};

/// The result of VIGRA's discDilation, several times faster. The destination may be the source.
void DilateWithDisc(BinaryImage& destination, const BinaryImage& source, int radius);

} // namespace Velnor::ImageFilter
