#pragma once

#include "Utils/ImageTypes.h"

namespace Velnor::ImageFilter
{

/// How the pads are filled, shown for a b c d and a pad of 2.
enum EExtensionType : int
{
    kMirrorExtension = 0,       ///< c b | a b c d | c b
    kMirrorRepeatExtension = 1, ///< b a | a b c d | d c
    kZeroExtension = 2,         ///< 0 0 | a b c d | 0 0
    kPeriodicExtension = 3      ///< c d | a b c d | a b, horizontally only
};

enum EExtensionDirection : int
{
    kExtendVertically = 0,
    kExtendHorizontally = 1
};

/// Copies an image into a larger one, with a pad on both sides in one direction.
class CImageExtensionFilter
{
public:
    explicit CImageExtensionFilter(int extensionType) : type_(extensionType) {}

    /// An unknown direction gives a plain copy.
    /// @throws CImageFilterError for an empty source, a negative pad or one that the source cannot fill, an unknown
    ///         type, and a vertical periodic extension
    void Apply(GreyImage& destination, const GreyImage& source, int direction, int pad) const;

    /// Throws what Apply would throw for this source, and writes nothing.
    void CheckExtension(const GreyView& source, int direction, int pad) const;

private:
    int GetSourceIndex(int position, int size) const;

    int type_;
};

/// Pads an image whose columns are directions, for a window that reaches so many columns and rows from its centre:
/// the sides wrap round, top and bottom are mirrored about the border row.
/// @throws CImageFilterError if the image is too small for the window
GreyImage PadForWindow(const GreyView& image, int halfWidth, int halfHeight);

/// The same for the windows about rows `firstRow` to `endRow` of the image alone: row 0 of the result lies `halfHeight`
/// rows above `firstRow`. The rows given must lie in the image.
/// @throws CImageFilterError if the image is too small for the window
GreyImage PadForWindow(const GreyView& image, int halfWidth, int halfHeight, int firstRow, int endRow);

} // namespace Velnor::ImageFilter
