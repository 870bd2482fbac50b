#include "TemplateRequests.h"

#include "Segmentation/Normalisation/NormImageFilter.h"
#include "SegmentationRun.h"
#include "Template/TemplateGenerator.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "TemplateIO/VelnorV2TemplateWriter.h"
#include "TemplateObjects.h"

namespace VELImpl
{

using namespace VEL;
using namespace Velnor::Template;

namespace
{

/// From the segmentation that the image remembers, or else from a new one, which it then remembers.
bool GetNormalisedImage(GreyImage& normalised, SSegmentationResult& result, const CImageRef& image)
{
    result = {};
    image.RequirePixels("Cannot calculate normalised image since input image has no valid data.");
    const auto& state = image.GetState();
    const auto eye = image.GetView();

    SSegmentationInfo info;
    double irisAreaPercentage = -1.0;
    if (state.segmentation)
    {
        info = *state.segmentation;
        Velnor::Segmentation::NormaliseFromSegmentation(normalised, info, eye);
        irisAreaPercentage = GetIrisAreaPercentage(eye, info);
    }
    else if (!RunSegmentation(normalised, info, irisAreaPercentage, eye, state.captureDevice, state.imageType,
                              state.region))
        return false;

    StoreSegmentation(image, info);
    result = MakeSegmentationResult(info);
    result.irisAreaPercentage = irisAreaPercentage;
    return true;
}

void StoreTemplate(CTemplateImplBase& target, const CPackedTemplate& packed)
{
    using Velnor::TemplateIO::CVelnorV2TemplateWriter;
    const CTemplateImplBase::Bytes bytes(new unsigned char[CVelnorV2TemplateWriter::GetSize(packed.GetNumRotations())]);
    CVelnorV2TemplateWriter(target.GetEyeType(), 0, {}).Write(bytes.get(), packed);
    target.SetData(bytes);
}

bool GenerateEnrolTemplate(CEnrolTemplate& target, const GreyImage& normalised)
{
    return Succeeds([&] { StoreTemplate(SAccess::GetImpl(target), GenerateUnshiftedTemplate(normalised)); });
}

bool GenerateMatchTemplate(CMatchTemplate& target, const GreyImage& normalised)
{
    return Succeeds([&] {
        StoreTemplate(SAccess::GetImpl(target),
                      GenerateTemplate(normalised, GetRotationOffsets(target.GetRotations())));
    });
}

/// The start of every request: checks the image, then gets its normalised image, or false if no eye is found. The forms
/// with a result refuse any image 512 wide or 72 high and return false; those without one, whose `result` is null,
/// throw std::invalid_argument for exactly 512 by 72. Both throw it for an image without pixels.
bool CheckAndNormalise(GreyImage& normalised, SSegmentationResult* result, const CImageRef& image)
{
    image.RequirePixels("Cannot generate template since input image has no valid data.");
    const auto& state = image.GetState();
    if (result)
        return !HasNormalisedSide(state.width, state.height) && GetNormalisedImage(normalised, *result, image);

    if (HasNormalisedSize(state.width, state.height))
        throw std::invalid_argument("Invalid image size");
    SSegmentationResult unused;
    return GetNormalisedImage(normalised, unused, image);
}

bool MakeEnrolTemplate(CEnrolTemplate& target, SSegmentationResult* result, const CImageRef& image)
{
    GreyImage normalised;
    return CheckAndNormalise(normalised, result, image) && GenerateEnrolTemplate(target, normalised);
}

bool MakeMatchTemplate(CMatchTemplate& target, SSegmentationResult* result, const CImageRef& image)
{
    GreyImage normalised;
    return CheckAndNormalise(normalised, result, image) && GenerateMatchTemplate(target, normalised);
}

} // namespace

bool SegmentForIrisImage(CEnrolTemplate& target, SSegmentationResult& result, const CImageRef& image)
{
    return MakeEnrolTemplate(target, &result, image);
}

} // namespace VELImpl

namespace VEL
{

bool GetTemplate(CEnrolTemplate& target, const CImage& image)
{
    return VELImpl::MakeEnrolTemplate(target, nullptr, image);
}

bool GetTemplate(CEnrolTemplate& target, const CImageView& image)
{
    return VELImpl::MakeEnrolTemplate(target, nullptr, image);
}

bool GetTemplate(CEnrolTemplate& target, SSegmentationResult& result, const CImage& image)
{
    return VELImpl::MakeEnrolTemplate(target, &result, image);
}

bool GetTemplate(CEnrolTemplate& target, SSegmentationResult& result, const CImageView& image)
{
    return VELImpl::MakeEnrolTemplate(target, &result, image);
}

bool GetTemplate(CMatchTemplate& target, const CImage& image)
{
    return VELImpl::MakeMatchTemplate(target, nullptr, image);
}

bool GetTemplate(CMatchTemplate& target, const CImageView& image)
{
    return VELImpl::MakeMatchTemplate(target, nullptr, image);
}

bool GetTemplate(CMatchTemplate& target, SSegmentationResult& result, const CImage& image)
{
    return VELImpl::MakeMatchTemplate(target, &result, image);
}

bool GetTemplate(CMatchTemplate& target, SSegmentationResult& result, const CImageView& image)
{
    return VELImpl::MakeMatchTemplate(target, &result, image);
}

} // namespace VEL
