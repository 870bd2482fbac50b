#pragma once

#include <boost/multi_array.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace Velnor::Template
{

/// The bytes of all rotations, and a note of how they were packed. Copies share the bytes.
class CPackedTemplate
{
public:
    /// All bytes 0. Each rotation gets a mask plane behind its bit planes.
    CPackedTemplate(int numRotations, int numBitPlanes, int bytesPerPlane);
    virtual ~CPackedTemplate() = default;

    int GetNumRotations() const { return static_cast<int>(bytes_->shape()[0]); }
    int GetNumBitPlanes() const { return static_cast<int>(bytes_->shape()[1]) - 1; }
    int GetNumBytesPerPlane() const { return static_cast<int>(bytes_->shape()[2]); }
    int GetNumElements() const { return static_cast<int>(bytes_->num_elements()); }
    unsigned char* GetRotationData(int rotation) const { return bytes_->data() + rotation * bytes_->strides()[0]; }

    void SetPackingInfo(int packingBits, std::string direction, std::string masterMaskName);
    bool HasPackingInfo() const { return hasPackingInfo_; }
    int GetPackingBits() const { return packingBits_; }
    std::string GetPackingDirection() const { return packingDirection_; }
    std::string GetMasterMaskName() const { return masterMaskName_; }

private:
    boost::shared_ptr<boost::multi_array<unsigned char, 3>> bytes_;
    int packingBits_ = 0;
    std::string packingDirection_ = "invalid";
    bool hasPackingInfo_ = false;
    std::string masterMaskName_ = "none";
};

} // namespace Velnor::Template
