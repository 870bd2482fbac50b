#pragma once

namespace Velnor::Template
{

/// What the four header bytes say, read leniently: eye bits that name no eye type count as type 0, and the camera
/// byte is not looked at. TemplateIO::CVelnorV2TemplateHeaderReader is the strict twin.
class CTemplateInfo
{
public:
    /// @throws CTemplateError if the header is null
    explicit CTemplateInfo(const unsigned char* header);

    /// A V2 template with the V2 master mask and a known rotation count.
    bool IsValid() const { return valid_; }

    /// 1 for V2, 0 if the family bits are clear, else -1.
    int GetFamily() const { return family_; }
    int GetEyeType() const { return eyeType_; }

    /// -1 if unknown; the size is then 0.
    int GetNumRotations() const { return numRotations_; }
    int GetMasterMaskId() const { return masterMaskId_; }
    unsigned char GetExtraByte() const { return extraByte_; }
    int GetSize() const { return size_; }

private:
    bool valid_ = false;
    int family_ = -1;
    int eyeType_ = 0;
    int numRotations_ = -1;
    int masterMaskId_ = 0;
    unsigned char extraByte_ = 0;
    int size_ = 0;
};

/// The empty template is a placeholder of four bytes, of which the first is 0.
bool IsEmptyTemplate(const unsigned char* data);

/// In bytes, header included.
/// @throws CTemplateError for a count that the format does not have
int GetTemplateSize(int rotations);

} // namespace Velnor::Template
