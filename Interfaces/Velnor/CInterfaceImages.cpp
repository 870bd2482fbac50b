// The C functions for images: files, drawing, iris images and quality.

#include "CInterface.h"

#include "Drawing.h"
#include "FileIO/ImageFileReader.h"
#include "FileIO/ImageFileWriter.h"
#include "ImageFilter/NistKindFilter.h"
#include "IsoImages.h"

using namespace Velnor;
using namespace VELImpl;

namespace
{

/// The opening tests of the functions that take an image with pixels and one more pointer.
int CheckImageAndArgument(const VEL_Image* image, const void* argument)
{
    // The order decides the code: an image of bad size gives VEL_ERROR_IMAGE even if the other
    // argument is null as well.
    if (!HasData(image))
        return VEL_ERROR_NULL_POINTER;
    if (!HasAcceptableSize(*image))
        return VEL_ERROR_IMAGE;
    return argument ? VEL_OK : VEL_ERROR_NULL_POINTER;
}

// Fills in the size but leaves the pixel pointer null. The caller then allocates width times
// height bytes and calls VEL_LoadImage.
int ReadSizeOfFile(VEL_Image& image, const char* fileName)
{
    const FileIO::CImageFileReader reader(fileName);
    if (!reader.IsValid())
        return VEL_ERROR_IMAGE;
    if (reader.GetChannels() != 1)
        return VEL_ERROR_FAILED;
    if (HasNormalisedSize(reader.GetWidth(), reader.GetHeight()))
        return VEL_ERROR_IMAGE;
    image = {VEL::kAnyCamera, VEL::kEyeImage, reader.GetWidth(), reader.GetHeight(), nullptr};
    return VEL_OK;
}

int ReadPixelsOfFile(VEL_Image& image, const char* fileName)
{
    const FileIO::CImageFileReader reader(fileName);
    if (!reader.IsValid() || reader.GetChannels() != 1)
        return VEL_ERROR_IMAGE;
    // The caller's buffer was allocated for the size in the record. A file of another size,
    // perhaps replaced since its header was read, must not be written into it.
    if (reader.GetWidth() != image.width || reader.GetHeight() != image.height)
        return VEL_ERROR_FAILED;
    if (HasNormalisedSide(image.width, image.height))
        return VEL_ERROR_IMAGE;
    reader.Read(ViewOf(image));
    image.captureDevice = VEL::kAnyCamera;
    image.imageType = VEL::kEyeImage;
    return VEL_OK;
}

// Leaves both outputs untouched if no iris is found. The segmentation result is stored before the
// filter runs, so it is already filled in if the filter throws.
int MakeIrisImageFromCImage(VEL_Image& out, VEL_SegResult& result, VEL::ISO::EIrisImageType kind, const VEL_Image& in)
{
    SSegmentedImage segmented;
    if (!segmented.Segment(in))
        return VEL_ERROR_SEGMENTATION;
    MakeCSegResult(result, segmented);

    GreyImage iris;
    SSegmentationInfo unusedInfo;
    ImageFilter::CNistKindFilter(kind).Apply(iris, unusedInfo, ViewOf(in), segmented.info);
    // The caller's buffer must already have room for the whole iris image. The width and height in
    // `out` are only outputs, set on the next line, where the data pointer is carried over.
    std::copy(iris.begin(), iris.end(), out.data);
    out = {in.captureDevice, GetImageTypeOfKind(kind), iris.size().x, iris.size().y, out.data};
    return VEL_OK;
}

} // namespace

void VEL_InitImage(VEL_Image* image, int captureDevice, int imageType)
{
    if (image)
        *image = {captureDevice, imageType, 0, 0, nullptr};
}

int VEL_ReadImageHeader(VEL_Image* image, const char* fileName)
{
    if (!image)
        return VEL_ERROR_NULL_POINTER;
    // Cleared before anything can fail, so after an error the caller finds a null pointer and a
    // size of zero, and may free the pointer without a test.
    image->width = 0;
    image->height = 0;
    image->data = nullptr;
    if (!fileName)
        return VEL_ERROR_NULL_POINTER;
    return CodeOr(VEL_ERROR_READ, [&] { return ReadSizeOfFile(*image, fileName); });
}

// Needs a record with a buffer and the size that VEL_ReadImageHeader gave. Camera and image type
// go back to their defaults on success, so a caller who wants others must set them afterwards.
int VEL_LoadImage(VEL_Image* image, const char* fileName)
{
    if (const int code = CheckImageAndArgument(image, fileName); code != VEL_OK)
        return code;
    return CodeOr(VEL_ERROR_READ, [&] { return ReadPixelsOfFile(*image, fileName); });
}

int VEL_SaveImage(const VEL_Image* image, const char* fileName)
{
    if (const int code = CheckImageAndArgument(image, fileName); code != VEL_OK)
        return code;
    // The writer reports failure by throwing, and any exception becomes VEL_ERROR_WRITE.
    return Succeeds([&] { FileIO::CImageFileWriter(fileName).Write(ViewOf(*image)); }) ? VEL_OK : VEL_ERROR_WRITE;
}

int VEL_VisualiseSegResult(VEL_Image* image, const VEL_SegResult* result)
{
    if (const int code = CheckImageAndArgument(image, result); code != VEL_OK)
        return code;
    // Without a found iris the circles hold no usable values, for example the -1 that
    // InitCSegResult writes.
    if (result->found == 0)
        return VEL_ERROR_IMAGE;
    return CodeOr(VEL_ERROR_FAILED, [&] {
        DrawCircleContour(ViewOf(*image), {result->pupilX, result->pupilY, result->pupilRadius});
        DrawCircleContour(ViewOf(*image), {result->irisX, result->irisY, result->irisRadius});
        return VEL_OK;
    });
}

int VEL_CreateIrisImage(VEL_Image* out, VEL_SegResult* result, int kind, const VEL_Image* in)
{
    if (!HasData(out) || !HasData(in) || !result)
        return VEL_ERROR_NULL_POINTER;
    // The size of `out` is not tested, because only its buffer is used. An image that is already
    // masked is refused as input.
    if ((kind != 0 && kind != 1) || in->imageType == VEL::kIsoMaskedImage || !HasAcceptableSize(*in))
        return VEL_ERROR_IMAGE;
    const auto isoKind = kind == 0 ? VEL::ISO::kCropped : VEL::ISO::kCroppedAndMasked;
    return CodeOr(VEL_ERROR_FAILED, [&] { return MakeIrisImageFromCImage(*out, *result, isoKind, *in); });
}

int VEL_GetQualityMetric(VEL_QualityMetric* metric, const VEL_Image* image)
{
    if (!metric)
        return VEL_ERROR_NULL_POINTER;
    // Measured into a local record first, so that the caller's metric is written on every path
    // with a non-null metric. A null image leaves it with the default values.
    VEL::ISO::SImageQualityMetric measured;
    const bool isMeasured = HasData(image) && HasAcceptableSize(*image) &&
                            MeasureQuality(measured, ViewOf(*image), {0, 0, image->width, image->height});
    *metric = {measured.focus, measured.contrast, measured.entropy};
    // The same test as above, repeated to tell a null image from one that could not be measured.
    if (!HasData(image))
        return VEL_ERROR_NULL_POINTER;
    return isMeasured ? VEL_OK : VEL_ERROR_FAILED;
}
