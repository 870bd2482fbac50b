#pragma once

#include <vector>

namespace Velnor::ImageFilter
{

/// Some rows of an image, and in each of them the same spans of columns: all that a later step reads of a filtered
/// image, so that a filter may leave the other pixels out.
struct SPixelSelection
{
    /// Columns from the first up to the end.
    struct SSpan
    {
        int first;
        int end;
    };

    int firstRow;
    int endRow;
    std::vector<SSpan> columns; ///< ascending, and apart from each other
};

} // namespace Velnor::ImageFilter
