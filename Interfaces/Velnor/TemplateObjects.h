#pragma once

#include <Velnor/Velnor.hpp>

#include <boost/shared_array.hpp>

#include <stdexcept>
#include <vector>

namespace VEL
{

class CTemplateImplBase
{
public:
    using Bytes = boost::shared_array<unsigned char>;

    /// Both throw std::invalid_argument as the public constructors say.
    CTemplateImplBase(EEyeType eyeType, ENumRotations rotations);
    explicit CTemplateImplBase(const unsigned char* data);
    virtual ~CTemplateImplBase() = default;

    bool IsValid() const;
    EEyeType GetEyeType() const { return eyeType_; }
    ENumRotations GetRotations() const { return rotations_; }
    int GetSize() const;
    void GetData(unsigned char* destination) const;

    /// Null while the object holds no template.
    const unsigned char* GetBytes() const { return bytes_.get(); }

    /// Takes a whole, valid template, with the eye type and the rotation count of its header.
    void SetData(const Bytes& bytes);

private:
    Bytes bytes_; ///< shared between copies, so replaced and never changed
    EEyeType eyeType_ = kEyeType0;
    ENumRotations rotations_ = kRotations1;
};

class CEnrolTemplateImpl final : public CTemplateImplBase
{
public:
    explicit CEnrolTemplateImpl(EEyeType eyeType) : CTemplateImplBase(eyeType, kRotations1) {}
    explicit CEnrolTemplateImpl(const unsigned char* data);
};

class CMatchTemplateImpl final : public CTemplateImplBase
{
public:
    using CTemplateImplBase::CTemplateImplBase;
};

} // namespace VEL

namespace VELImpl
{

template <typename T>
class CContainerImplBase
{
public:
    explicit CContainerImplBase(int count) : elements_(static_cast<std::size_t>(count)) {}
    virtual ~CContainerImplBase() = default;

    int GetSize() const { return static_cast<int>(elements_.size()); }

    T& At(int index)
    {
        if (index < 0 || index >= GetSize())
            throw std::out_of_range("invalid vector<T> subscript");
        return elements_[index];
    }

    std::vector<T> elements_;
};

} // namespace VELImpl

namespace VEL
{

class CEnrolTemplateContainerImpl final : public VELImpl::CContainerImplBase<CEnrolTemplate>
{
public:
    using CContainerImplBase::CContainerImplBase;
};

class CComparisonResultContainerImpl final : public VELImpl::CContainerImplBase<SComparisonResult>
{
public:
    using CContainerImplBase::CContainerImplBase;
};

} // namespace VEL
