#include "TemplateIO/VelnorV2TemplateWriter.h"

#include "Template/TemplateInfo.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "TemplateIO/TemplateIOError.h"

#include <algorithm>
#include <utility>

namespace Velnor::TemplateIO
{

using namespace Template;

CVelnorV2TemplateWriter::CVelnorV2TemplateWriter(int eyeType, unsigned char camera,
                                                 std::vector<unsigned char> extraBytes)
    : eyeType_(eyeType), camera_(camera), extraBytes_(std::move(extraBytes))
{}

void CVelnorV2TemplateWriter::CheckNumRotations(int rotations)
{
    if (!IsValidRotationCount(rotations))
        VELNOR_THROW(CTemplateIOError, "Template has an invalid number of rotations");
}

void CVelnorV2TemplateWriter::CheckPacking(const CPackedTemplate& packed)
{
    if (packed.GetNumBitPlanes() != kNumSubbands || packed.GetNumBytesPerPlane() != kBytesPerPlane)
        VELNOR_THROW(CTemplateIOError, "Template is not a Velnor V2 template");
    CheckNumRotations(packed.GetNumRotations());
    if (!packed.HasPackingInfo() || packed.GetMasterMaskName() != kMasterMaskName ||
        packed.GetPackingBits() != kPackingBits || packed.GetPackingDirection() != kPackingDirection)
        VELNOR_THROW(CTemplateIOError, "Template was packed in a different way than expected");
}

int CVelnorV2TemplateWriter::GetSize(int rotations)
{
    CheckNumRotations(rotations);
    return GetTemplateSize(rotations);
}

void CVelnorV2TemplateWriter::EncodeHeaderByte(unsigned char* dest, int rotations) const
{
    const auto* kind = FindRotationKind(rotations);
    if (!kind)
        VELNOR_THROW(CTemplateIOError, "Invalid number of rotation specified");
    const bool isKnownEye = eyeType_ >= 0 && eyeType_ < static_cast<int>(std::size(kEyeTypeCodes));
    *dest = static_cast<unsigned char>(kV2Family | kEyeTypeCodes[isKnownEye ? eyeType_ : 0] | kind->code);
}

void CVelnorV2TemplateWriter::WriteHeader(unsigned char* dest, int rotations) const
{
    if (!dest)
        VELNOR_THROW(CTemplateIOError, "Got invalid pointer to write header");
    CheckNumRotations(rotations);
    EncodeHeaderByte(dest + kKindByte, rotations);
    dest[kMasterMaskByte] = kV2MasterMaskId;
    dest[kCameraByte] = camera_;
    dest[kExtraByte] = extraBytes_.empty() ? 0 : extraBytes_.front();
}

void CVelnorV2TemplateWriter::Write(unsigned char* dest, const CPackedTemplate& packed) const
{
    if (!dest)
        VELNOR_THROW(CTemplateIOError, "Got invalid pointer to write template data");
    CheckPacking(packed);
    WriteHeader(dest, packed.GetNumRotations());
    std::copy_n(packed.GetRotationData(0), packed.GetNumElements(), dest + kHeaderSize);
}

} // namespace Velnor::TemplateIO
