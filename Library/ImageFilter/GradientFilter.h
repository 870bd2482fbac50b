#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// The gradient magnitude from 3 by 3 Gaussian derivatives, scaled so that the strongest becomes 255.
/// Left and right borders wrap round; top and bottom are mirrored. A flat image gives 0 everywhere.
class CGradientFilter
{
public:
    /// Both buffers hold width times height pixels.
    /// @throws CImageFilterError if the image has fewer than two rows
    static void Apply(const unsigned char* source, int width, int height, unsigned char* destination);

    /// @throws CImageFilterError also if the two sizes differ
    static void Apply(GreyImage& destination, const GreyView& source);
    static void Apply(GreyImage& destination, const GreyImage& source) { Apply(destination, MakeView(source)); }

private:
    static GreyImage ExtendBorders(const GreyView& image);
    template <typename Finish, typename RowAt, typename UseRow>
    static void ForEachRow(const GreyImage& extended, Finish finish, RowAt rowAt, UseRow useRow);
    static void ScaleHeldMagnitudes(unsigned char* destination, const GreyImage& extended);
    static void ScaleMagnitudesComputedTwice(unsigned char* destination, const GreyImage& extended);
};

} // namespace Velnor::ImageFilter
