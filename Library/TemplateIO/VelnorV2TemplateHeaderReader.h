#pragma once

#include "TemplateIO/DCTTemplateHeaderReader.h"

namespace Velnor::TemplateIO
{

/// Reads a V2 header strictly, and throws at its first bad field. Template::CTemplateInfo is the lenient twin.
class CVelnorV2TemplateHeaderReader : public CDCTTemplateHeaderReader
{
public:
    using CDCTTemplateHeaderReader::CDCTTemplateHeaderReader;

protected:
    void ReadFromMemory(const unsigned char* data) override;
    void ReadFromStream(std::istream& in) override;
};

} // namespace Velnor::TemplateIO
