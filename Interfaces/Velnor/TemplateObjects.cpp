#include "TemplateObjects.h"

#include "Template/TemplateInfo.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"

#include <algorithm>

namespace VEL
{

using namespace Velnor::Template;

CTemplateImplBase::CTemplateImplBase(EEyeType eyeType, ENumRotations rotations)
    : eyeType_(eyeType), rotations_(rotations)
{
    if (eyeType < kEyeType0 || eyeType > kEyeType2)
        throw std::invalid_argument("Invalid eye type specified, please use provided definitions");
    if (!IsValidRotationCount(rotations))
        throw std::invalid_argument("Invalid number of rotations specified, please use provided definitions");
}

CTemplateImplBase::CTemplateImplBase(const unsigned char* data)
{
    if (!data)
        throw std::invalid_argument("Got null pointer as template data");
    const CTemplateInfo info(data);
    if (!info.IsValid())
        throw std::invalid_argument("Given data is not a valid template");
    const Bytes bytes(new unsigned char[info.GetSize()]);
    std::copy_n(data, info.GetSize(), bytes.get());
    SetData(bytes);
}

bool CTemplateImplBase::IsValid() const
{
    return bytes_ && !IsEmptyTemplate(bytes_.get());
}

int CTemplateImplBase::GetSize() const
{
    return GetTemplateSize(rotations_);
}

void CTemplateImplBase::GetData(unsigned char* destination) const
{
    if (!IsValid())
        throw std::invalid_argument("Cannot copy template data since template is not valid");
    if (!destination)
        throw std::invalid_argument("Destination pointer is NULL");
    std::copy_n(bytes_.get(), GetSize(), destination);
}

void CTemplateImplBase::SetData(const Bytes& bytes)
{
    const CTemplateInfo info(bytes.get());
    eyeType_ = static_cast<EEyeType>(info.GetEyeType());
    rotations_ = static_cast<ENumRotations>(info.GetNumRotations());
    bytes_ = bytes;
}

CEnrolTemplateImpl::CEnrolTemplateImpl(const unsigned char* data) : CTemplateImplBase(data)
{
    if (GetRotations() != kRotations1)
        throw std::invalid_argument("Template data is not a valid enrol template");
}

// CEnrolTemplate

CEnrolTemplate::CEnrolTemplate(EEyeType eyeType) : impl_(std::make_unique<CEnrolTemplateImpl>(eyeType)) {}

CEnrolTemplate::CEnrolTemplate(const unsigned char* data) : impl_(std::make_unique<CEnrolTemplateImpl>(data)) {}

CEnrolTemplate::CEnrolTemplate(const CEnrolTemplate& other) : impl_(std::make_unique<CEnrolTemplateImpl>(*other.impl_))
{}

CEnrolTemplate& CEnrolTemplate::operator=(const CEnrolTemplate& other)
{
    *impl_ = *other.impl_;
    return *this;
}

CEnrolTemplate::~CEnrolTemplate() = default;

bool CEnrolTemplate::IsValid() const
{
    return impl_->IsValid();
}

EEyeType CEnrolTemplate::GetEyeType() const
{
    return impl_->GetEyeType();
}

int CEnrolTemplate::GetSize() const
{
    return impl_->GetSize();
}

void CEnrolTemplate::GetData(unsigned char* destination) const
{
    impl_->GetData(destination);
}

// CMatchTemplate

CMatchTemplate::CMatchTemplate(EEyeType eyeType, ENumRotations rotations)
    : impl_(std::make_unique<CMatchTemplateImpl>(eyeType, rotations))
{}

CMatchTemplate::CMatchTemplate(const unsigned char* data) : impl_(std::make_unique<CMatchTemplateImpl>(data)) {}

CMatchTemplate::CMatchTemplate(const CMatchTemplate& other) : impl_(std::make_unique<CMatchTemplateImpl>(*other.impl_))
{}

CMatchTemplate& CMatchTemplate::operator=(const CMatchTemplate& other)
{
    *impl_ = *other.impl_;
    return *this;
}

CMatchTemplate::~CMatchTemplate() = default;

bool CMatchTemplate::IsValid() const
{
    return impl_->IsValid();
}

EEyeType CMatchTemplate::GetEyeType() const
{
    return impl_->GetEyeType();
}

ENumRotations CMatchTemplate::GetRotations() const
{
    return impl_->GetRotations();
}

int CMatchTemplate::GetSize() const
{
    return impl_->GetSize();
}

void CMatchTemplate::GetData(unsigned char* destination) const
{
    impl_->GetData(destination);
}

// CEnrolTemplateContainer

CEnrolTemplateContainer::CEnrolTemplateContainer(int n) : impl_(std::make_unique<CEnrolTemplateContainerImpl>(n)) {}

CEnrolTemplateContainer::CEnrolTemplateContainer(const CEnrolTemplateContainer& other)
    : impl_(std::make_unique<CEnrolTemplateContainerImpl>(*other.impl_))
{}

CEnrolTemplateContainer& CEnrolTemplateContainer::operator=(const CEnrolTemplateContainer& other)
{
    *impl_ = *other.impl_;
    return *this;
}

CEnrolTemplateContainer::~CEnrolTemplateContainer() = default;

int CEnrolTemplateContainer::size() const
{
    return impl_->GetSize();
}

CEnrolTemplate& CEnrolTemplateContainer::operator[](int i)
{
    return impl_->At(i);
}

const CEnrolTemplate& CEnrolTemplateContainer::operator[](int i) const
{
    return impl_->At(i);
}

void CEnrolTemplateContainer::push_back(const CEnrolTemplate& enrol)
{
    impl_->elements_.push_back(enrol);
}

// CComparisonResultContainer

CComparisonResultContainer::CComparisonResultContainer(int n)
    : impl_(std::make_unique<CComparisonResultContainerImpl>(n))
{}

CComparisonResultContainer::CComparisonResultContainer(const CComparisonResultContainer& other)
    : impl_(std::make_unique<CComparisonResultContainerImpl>(*other.impl_))
{}

CComparisonResultContainer& CComparisonResultContainer::operator=(const CComparisonResultContainer& other)
{
    *impl_ = *other.impl_;
    return *this;
}

CComparisonResultContainer::~CComparisonResultContainer() = default;

int CComparisonResultContainer::size() const
{
    return impl_->GetSize();
}

SComparisonResult& CComparisonResultContainer::operator[](int i)
{
    return impl_->At(i);
}

const SComparisonResult& CComparisonResultContainer::operator[](int i) const
{
    return impl_->At(i);
}

} // namespace VEL
