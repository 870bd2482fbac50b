// The C functions for templates: sizes and headers, files, requests and comparisons.

#include "CInterface.h"

#include "Comparisons.h"
#include "Template/TemplateGenerator.h"
#include "Template/TemplateInfo.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "TemplateIO/TemplateIO.h"
#include "TemplateIO/VelnorV2TemplateHeaderReader.h"
#include "TemplateIO/VelnorV2TemplateWriter.h"

#include <stdexcept>

using namespace Velnor::Template;
using namespace Velnor::TemplateIO;
using namespace VELImpl;

namespace
{

// The buffer is both input and output: its header says for how many rotations, and with which eye
// type, camera and extra bytes, the template is made. It must therefore hold a header, from
// VEL_InitialiseMatchTemplate or from an earlier template, before the call.
int FillTemplateBuffer(unsigned char* buffer, VEL_SegResult* result, const VEL_Image& image)
{
    const auto header = CVelnorV2TemplateHeaderReader(buffer).GetHeaderInfo();
    if (!HasAcceptableSize(image) || HasNormalisedSize(image.width, image.height))
        return VEL_ERROR_IMAGE;
    SSegmentedImage segmented;
    if (!segmented.Segment(image))
        return VEL_ERROR_SEGMENTATION;

    const CVelnorV2TemplateWriter writer(header.eyeType, static_cast<unsigned char>(header.camera), header.extraBytes);
    writer.Write(buffer, GenerateTemplate(segmented.normalised, GetRotationOffsets(header.numRotations)));
    // Reached only once the template is written, so on failure the result keeps what the caller
    // put there.
    if (result)
        MakeCSegResult(*result, segmented);
    return VEL_OK;
}

// Unlike CodeOr, this tells two kinds of exception apart: std::invalid_argument becomes
// VEL_ERROR_IMAGE and everything else VEL_ERROR_FAILED.
int MakeTemplateFromCImage(VEL_Template& target, VEL_SegResult* result, const VEL_Image& image) noexcept
{
    try
    {
        return FillTemplateBuffer(target.data, result, image);
    }
    catch (const std::invalid_argument&)
    {
        return VEL_ERROR_IMAGE;
    }
    catch (...)
    {
        return VEL_ERROR_FAILED;
    }
}

bool CompareIntoCResult(VEL_ComparisonResult& result, const VEL_Template& first, const VEL_Template& second) noexcept
{
    VEL::SComparisonResult outcome;
    // The return value is not needed, since a failed comparison leaves the default outcome, and
    // the caller's record is filled from it either way.
    CompareTemplateBuffers(outcome, first.data, second.data);
    result = {outcome.maskedPercentage, outcome.score};
    return outcome.valid;
}

} // namespace

int VEL_GetEnrolTemplateSize()
{
    // An enrol template is a match template with a single rotation, so both kinds share one layout
    // and one set of functions.
    return VEL_GetMatchTemplateSize(VEL::kRotations1);
}

int VEL_GetMatchTemplateSize(unsigned char rotations)
{
    // The one int carries either a size in bytes or an error code, so callers who might pass a bad
    // count must check it before they allocate.
    return IsValidRotationCount(rotations) ? GetTemplateSize(rotations) : VEL_ERROR_ROTATIONS;
}

int VEL_InitialiseEnrolTemplate(VEL_Template* target, int eyeType)
{
    return VEL_InitialiseMatchTemplate(target, eyeType, VEL::kRotations1);
}

// Writes the header only. The iris data follows with VEL_GetTemplate, which takes the number of
// rotations from this header, so the buffer must be large enough for that number.
int VEL_InitialiseMatchTemplate(VEL_Template* target, int eyeType, unsigned char rotations)
{
    if (!HasData(target))
        return VEL_ERROR_NULL_POINTER;
    if (!IsValidRotationCount(rotations))
        return VEL_ERROR_ROTATIONS;
    const auto write = [&] { CVelnorV2TemplateWriter(eyeType, 0, {}).WriteHeader(target->data, rotations); };
    return Succeeds(write) ? VEL_OK : VEL_ERROR_FAILED;
}

// Tells how large a buffer VEL_LoadTemplate needs for this file, or gives an error code.
int VEL_ReadTemplateSize(const char* fileName)
{
    if (!fileName)
        return VEL_ERROR_NULL_POINTER;
    return CodeOr(VEL_ERROR_READ,
                  [&] { return GetTemplateSize(CVelnorV2TemplateHeaderReader(fileName).GetNumRotations()); });
}

int VEL_LoadTemplate(VEL_Template* target, const char* fileName)
{
    if (!HasData(target) || !fileName)
        return VEL_ERROR_NULL_POINTER;

    // The whole file is read and checked, with the strict reader, before the caller's buffer is touched.
    const auto load = [&] {
        const auto bytes = ReadTemplateFile(fileName);
        const int size = GetTemplateSize(CVelnorV2TemplateHeaderReader(bytes.get()).GetNumRotations());
        // Copies as many bytes as the file's own header calls for, so the buffer must have at
        // least the size from VEL_ReadTemplateSize.
        std::copy_n(bytes.get(), size, target->data);
    };
    return Succeeds(load) ? VEL_OK : VEL_ERROR_READ;
}

int VEL_SaveTemplate(const VEL_Template* source, const char* fileName)
{
    if (!HasData(source) || !fileName)
        return VEL_ERROR_NULL_POINTER;
    // VEL_ERROR_WRITE means that the writing threw, VEL_ERROR_FAILED that it returned false.
    return CodeOr(VEL_ERROR_WRITE,
                  [&] { return WriteTemplateFile(source->data, fileName) ? VEL_OK : VEL_ERROR_FAILED; });
}

int VEL_GetTemplate(VEL_Template* target, const VEL_Image* image)
{
    if (!HasData(target) || !HasData(image))
        return VEL_ERROR_NULL_POINTER;
    return MakeTemplateFromCImage(*target, nullptr, *image);
}

int VEL_GetTemplateSegResult(VEL_Template* target, VEL_SegResult* result, const VEL_Image* image)
{
    if (!HasData(target) || !HasData(image) || !result)
        return VEL_ERROR_NULL_POINTER;
    // Set to "not found" with -1 in the numbers first, so a request that fails later still leaves
    // defined values.
    InitCSegResult(*result);
    return MakeTemplateFromCImage(*target, result, *image);
}

int VEL_CompareTemplates(VEL_ComparisonResult* result, const VEL_Template* first, const VEL_Template* second)
{
    if (!result || !HasData(first) || !HasData(second))
        return VEL_ERROR_NULL_POINTER;
    return CompareIntoCResult(*result, *first, *second) ? VEL_OK : VEL_ERROR_FAILED;
}

// results[i] belongs to templates[i], and each thread writes only the elements of its own indices.
// One failed pair makes the whole call return VEL_ERROR_FAILED, but the other results are still
// complete.
int VEL_CompareMultiTemplates(VEL_ComparisonResult* results, int n, const VEL_Template* templates,
                              const VEL_Template* one)
{
    // Null buffers inside the records are not tested here; CompareTemplateBuffers counts such a
    // pair as failed.
    if (!results || !templates || !one)
        return VEL_ERROR_NULL_POINTER;
    const auto compare = [=](int i) noexcept { return CompareIntoCResult(results[i], *one, templates[i]); };
    // With n of zero or less nothing is compared and the answer is VEL_OK.
    return AllInParallel(n, GetNumComparisonThreads(), compare) ? VEL_OK : VEL_ERROR_FAILED;
}
