/*
 * Decodes the header bytes of a stored template and derives its size from the rotation count.
 * Values it does not know leave a default in place or become 0, and show up as an invalid result.
 */
#include "Template/TemplateInfo.h"

#include "Template/TemplateError.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"

namespace Velnor::Template
{

CTemplateInfo::CTemplateInfo(const unsigned char* header)
{
    if (!header)
        VELNOR_THROW(CTemplateError, "Got NULL pointer instead of template data");
    // An empty template keeps every default, so it is not valid and has family -1 and size 0.
    if (IsEmptyTemplate(header))
        return;

    const unsigned char kind = header[kKindByte];
    if ((kind & kFamilyBits) == kV2Family)
        family_ = 1;
    else if ((kind & kFamilyBits) == 0)
        family_ = 0;
    eyeType_ = DecodeEyeType(kind).value_or(0);
    if (const auto rotations = DecodeNumRotations(kind))
    {
        numRotations_ = *rotations;
        size_ = GetTemplateSize(*rotations);
    }
    masterMaskId_ = header[kMasterMaskByte] == kV2MasterMaskId ? kV2MasterMaskId : 0;
    extraByte_ = header[kExtraByte];
    // Neither the eye type nor the extra byte has a say in this.
    valid_ = family_ == 1 && masterMaskId_ == kV2MasterMaskId && numRotations_ > 0;
}

bool IsEmptyTemplate(const unsigned char* data)
{
    return data[kKindByte] == 0;
}

int GetTemplateSize(int rotations)
{
    if (!IsValidRotationCount(rotations))
        VELNOR_THROW(CTemplateError, "Invalid number of rotation specified, can't determine template size");
    return kHeaderSize + rotations * kBytesPerRotation;
}

} // namespace Velnor::Template
