#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"

#include "Template/TemplateError.h"

namespace Velnor::Template
{

int GetPixelSpacing(int rotations)
{
    const auto* kind = FindRotationKind(rotations);
    if (!kind)
        VELNOR_THROW(CTemplateError, "Invalid number of rotation specified, can't determine pixel spacing");
    return kind->spacing;
}

std::vector<int> GetRotationOffsets(int rotations)
{
    const int spacing = GetPixelSpacing(rotations);
    std::vector<int> offsets(rotations);
    for (int i = 0; i < rotations; ++i)
        offsets[i] = (i - rotations / 2) * spacing;
    return offsets;
}

} // namespace Velnor::Template
