#pragma once

#include <istream>
#include <string>
#include <vector>

namespace Velnor::TemplateIO
{

struct STemplateHeaderInfo
{
    int eyeType = 0;
    int camera = 0;
    std::vector<unsigned char> extraBytes;
    int numRotations = 0;
    int headerLength = 0;
};

/// Reads a template's header from a file or from memory, once, when it is first asked for.
/// Every failure is a CTemplateIOError.
class CDCTTemplateHeaderReader
{
public:
    explicit CDCTTemplateHeaderReader(std::string fileName);

    /// The bytes are not copied, and must stay until the header is read.
    explicit CDCTTemplateHeaderReader(const unsigned char* data);

    virtual ~CDCTTemplateHeaderReader() = default;

    const STemplateHeaderInfo& GetHeaderInfo();
    int GetNumRotations() { return GetHeaderInfo().numRotations; }
    void Read();

protected:
    virtual void ReadFromMemory(const unsigned char* data) = 0;

    /// Leaves the stream failed if it is too short.
    virtual void ReadFromStream(std::istream& in) = 0;

    STemplateHeaderInfo info_;

private:
    void ReadFromFile();

    std::string fileName_;
    const unsigned char* data_ = nullptr;
    bool isRead_ = false;
};

} // namespace Velnor::TemplateIO
