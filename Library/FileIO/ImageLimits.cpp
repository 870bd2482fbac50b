#include "FileIO/ImageLimits.h"

#include "FileIO/FileIoError.h"

namespace Velnor::FileIO
{

void CheckClaimedSize(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        VELNOR_THROW(CFileIoError, "Invalid size");
    if (width > kMaxFilePixels / height)
        VELNOR_THROW(CFileIoError, "Image is too large: " + std::to_string(width) + "x" + std::to_string(height));
}

void CheckSizeToWrite(const GreyView& image)
{
    if (image.width() < 1 || image.height() < 1)
        VELNOR_THROW(CFileIoError, "Invalid image size");
}

} // namespace Velnor::FileIO
