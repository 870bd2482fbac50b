// Image files and template files through the object interface.

#include "FileIO/ImageFileReader.h"
#include "FileIO/ImageFileWriter.h"
#include "ImageObjects.h"
#include "SegmentationRun.h"
#include "Template/TemplateInfo.h"
#include "TemplateIO/TemplateIO.h"
#include "TemplateObjects.h"

#include <optional>

namespace VEL
{

using namespace Velnor;
using namespace VELImpl;

namespace
{

// Fills a new buffer first and hands it to the image only when the reading is done. If the reader
// throws, the image stays as empty as LoadImage made it.
void ReadPixels(CImageImpl& image, const FileIO::CImageFileReader& reader)
{
    const int numPixels = reader.GetWidth() * reader.GetHeight();
    const boost::shared_array<unsigned char> pixels(new unsigned char[numPixels]);
    reader.Read({pixels.get(), reader.GetWidth(), reader.GetHeight()});
    image.pixels_ = pixels;
    image.state_.width = reader.GetWidth();
    image.state_.height = reader.GetHeight();
}

// An image without pixels is the caller's mistake and throws. A null file name or a failed write
// only returns false.
bool SaveImageFile(const CImageRef& image, const char* fileName)
{
    image.RequirePixels("Cannot save image since it has no valid data.");
    return fileName && Succeeds([&] { FileIO::CImageFileWriter(fileName).Write(image.GetView()); });
}

// Returns false for a file that cannot be read or that holds an empty template. The target is
// changed only at the end, so it keeps its old template on every failure.
bool LoadTemplateFile(CTemplateImplBase& target, const char* fileName, bool isEnrol)
{
    const auto bytes = ResultOr(TemplateIO::TemplateBytes(), [&] { return TemplateIO::ReadTemplateFile(fileName); });
    if (!bytes || Template::IsEmptyTemplate(bytes.get()))
        return false;
    // An enrol template has exactly one rotation. A file with more can be loaded as a match
    // template, but here it throws.
    if (isEnrol && Template::CTemplateInfo(bytes.get()).GetNumRotations() != kRotations1)
        throw std::invalid_argument("Template is not a valid enrol template");
    target.SetData(bytes);
    return true;
}

bool SaveTemplateFile(const CTemplateImplBase& source, const char* fileName)
{
    if (!source.IsValid())
        throw std::invalid_argument("Can't save template since it is not valid");
    return ResultOr(false, [&] { return TemplateIO::WriteTemplateFile(source.GetBytes(), fileName); });
}

} // namespace

bool LoadImage(CImage& image, const char* fileName)
{
    auto& target = SAccess::GetImpl(image);
    // Done before any test, so a failed load leaves an empty image and never the previous picture.
    target.Reset();

    // Optional, because the constructor may throw inside the lambda while the reader is still
    // needed after it.
    std::optional<FileIO::CImageFileReader> reader;
    if (!fileName || !Succeeds([&] { reader.emplace(fileName); }))
        return false;
    // Only a missing file or an unknown type throws. Other failures, a null file name among them,
    // return false.
    if (!reader->IsValid())
        throw std::invalid_argument("File is either of unknown type or does not exist");
    return !HasNormalisedSize(reader->GetWidth(), reader->GetHeight()) &&
           Succeeds([&] { ReadPixels(target, *reader); });
}

bool SaveImage(const CImage& image, const char* fileName)
{
    return SaveImageFile(image, fileName);
}

bool SaveImage(const CImageView& image, const char* fileName)
{
    return SaveImageFile(image, fileName);
}

bool LoadTemplate(CEnrolTemplate& target, const char* fileName)
{
    // The flag asks for the test on a single rotation, which the match overload below leaves out.
    return LoadTemplateFile(SAccess::GetImpl(target), fileName, true);
}

bool LoadTemplate(CMatchTemplate& target, const char* fileName)
{
    return LoadTemplateFile(SAccess::GetImpl(target), fileName, false);
}

bool SaveTemplate(const CEnrolTemplate& source, const char* fileName)
{
    // Throws if the template is not valid, and returns false if the file cannot be written.
    return SaveTemplateFile(SAccess::GetImpl(source), fileName);
}

bool SaveTemplate(const CMatchTemplate& source, const char* fileName)
{
    return SaveTemplateFile(SAccess::GetImpl(source), fileName);
}

} // namespace VEL
