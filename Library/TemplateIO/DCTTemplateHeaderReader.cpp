#include "TemplateIO/DCTTemplateHeaderReader.h"

#include "TemplateIO/TemplateIOError.h"

#include <fstream>
#include <utility>

namespace Velnor::TemplateIO
{

CDCTTemplateHeaderReader::CDCTTemplateHeaderReader(std::string fileName) : fileName_(std::move(fileName)) {}

CDCTTemplateHeaderReader::CDCTTemplateHeaderReader(const unsigned char* data) : data_(data)
{
    if (!data)
        VELNOR_THROW(CTemplateIOError, "Cannot read template from a null pointer");
}

const STemplateHeaderInfo& CDCTTemplateHeaderReader::GetHeaderInfo()
{
    Read();
    return info_;
}

void CDCTTemplateHeaderReader::Read()
{
    if (isRead_)
        return;
    if (!fileName_.empty())
        ReadFromFile();
    else if (data_)
        ReadFromMemory(data_);
    else
        VELNOR_THROW(CTemplateIOError, "Cannot read template from given source");
    isRead_ = true;
}

void CDCTTemplateHeaderReader::ReadFromFile()
{
    std::ifstream file(fileName_, std::ios::binary);
    if (!file)
        VELNOR_THROW(CTemplateIOError, "Cannot open file to read template");
    ReadFromStream(file);
    if (!file)
        VELNOR_THROW(CTemplateIOError, "Something went wrong during reading template data from file");
}

} // namespace Velnor::TemplateIO
