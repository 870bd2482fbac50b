#include "TemplateIO/VelnorV2TemplateHeaderReader.h"

#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "TemplateIO/TemplateIOError.h"

namespace Velnor::TemplateIO
{

using namespace Template;

void CVelnorV2TemplateHeaderReader::ReadFromMemory(const unsigned char* data)
{
    info_.headerLength = kHeaderSize;
    if ((data[kKindByte] & kFamilyBits) != kV2Family)
        VELNOR_THROW(CTemplateIOError, "Template is not a Velnor V2 template");

    const auto eyeType = DecodeEyeType(data[kKindByte]);
    if (!eyeType)
        VELNOR_THROW(CTemplateIOError, "Invalid eyetype specified");
    info_.eyeType = *eyeType;

    const auto rotations = DecodeNumRotations(data[kKindByte]);
    if (!rotations)
        VELNOR_THROW(CTemplateIOError, "Velnor V2 template has an invalid number of rotations");
    info_.numRotations = *rotations;

    if (data[kMasterMaskByte] != kV2MasterMaskId)
        VELNOR_THROW(CTemplateIOError, "Velnor V2 template has an invalid master mask");
    if (data[kCameraByte] != 0)
        VELNOR_THROW(CTemplateIOError, "Velnor V2 template has an invalid camera specified");
    if (data[kExtraByte] != 0)
        info_.extraBytes = {data[kExtraByte]};
}

void CVelnorV2TemplateHeaderReader::ReadFromStream(std::istream& in)
{
    unsigned char header[kHeaderSize] = {};
    if (in.read(reinterpret_cast<char*>(header), kHeaderSize))
        ReadFromMemory(header);
}

} // namespace Velnor::TemplateIO
