/*
 * Checks the image, opens the file and has EncodeJp2 fill it, with a CFileIoError if a step fails.
 */
#include "FileIO/JasperFileDriver.h"

#include "FileIO/Codecs/Jpeg2000Codec.h"
#include "FileIO/File.h"
#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"

namespace Velnor::FileIO
{

void CJasperFileDriver::Write(const GreyView& image) const
{
    // Comes before opening, as mode "wb" would already empty an existing file.
    CheckSizeToWrite(image);
    auto file = OpenFile(fileName_, "wb");
    if (!file)
        VELNOR_THROW(CFileIoError, "Unable to open file: " + fileName_);
    if (!EncodeJp2(file.get(), image, rate_) || !FinishWriting(std::move(file)))
        VELNOR_THROW(CFileIoError, "Error saving image to disk (" + fileName_ + ")");
}

} // namespace Velnor::FileIO
