#include "TemplateIO/TemplateIO.h"

#include "Template/TemplateInfo.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"
#include "TemplateIO/TemplateIOError.h"

#include <algorithm>
#include <fstream>

namespace Velnor::TemplateIO
{

using namespace Template;

TemplateBytes ReadTemplateFile(const char* fileName)
{
    if (!fileName)
        return {};
    std::ifstream file(fileName, std::ios::binary);
    unsigned char header[kHeaderSize] = {};
    if (!file.read(reinterpret_cast<char*>(header), kHeaderSize))
        return {};
    if (IsEmptyTemplate(header))
        return TemplateBytes(new unsigned char[kHeaderSize]());
    const CTemplateInfo info(header);
    if (!info.IsValid())
        return {};

    TemplateBytes bytes(new unsigned char[info.GetSize()]);
    std::copy_n(header, kHeaderSize, bytes.get());
    if (!file.read(reinterpret_cast<char*>(bytes.get() + kHeaderSize), info.GetSize() - kHeaderSize))
        VELNOR_THROW(CTemplateIOError, "Something went wrong during reading template data from file");
    return bytes;
}

bool WriteTemplateFile(const unsigned char* data, const char* fileName)
{
    if (!data || !fileName)
        return false;
    const CTemplateInfo info(data);
    if (!info.IsValid() && !IsEmptyTemplate(data))
        return false;
    std::ofstream file(fileName, std::ios::binary);
    if (!file)
        return false;

    file.write(reinterpret_cast<const char*>(data), info.IsValid() ? info.GetSize() : kHeaderSize);
    file.close(); // a full disk may show only here
    if (!file)
        VELNOR_THROW(CTemplateIOError, "Something went wrong during writing template data to file");
    return true;
}

} // namespace Velnor::TemplateIO
