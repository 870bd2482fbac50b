/*
 * Implements the two public image classes: CImage owns a copy of its pixels, while CImageView only
 * points at pixels of the caller. Both keep size, image type, camera and the remembered
 * segmentation in the same state record, so the setters check and reset alike. CImageRef lets the
 * rest of the library treat both the same way, and it is there that pixels and size are tested
 * before use.
 */
#include "ImageObjects.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace VELImpl
{

void SImageState::SetImageType(VEL::EImageType type)
{
    if (type < VEL::kEyeImage || type > VEL::kIsoMaskedImage)
        throw std::invalid_argument("Got invalid image type, please use provided specification");
    // The remembered segmentation was made for the old type, so it is dropped and the next request
    // has to segment again.
    segmentation.reset();
    imageType = type;
}

void SImageState::SetCaptureDevice(VEL::ECaptureDevice device)
{
    if (device != VEL::kAnyCamera && device != VEL::kKV3TCamera)
        throw std::invalid_argument("Invalid capture device");
    segmentation.reset();
    captureDevice = device;
}

void CImageRef::RequirePixels(const char* message) const
{
    if (!data_ || !IsAcceptableSize(state_->width, state_->height))
        throw std::invalid_argument(message);
}

bool CImageRef::UsesPixelsOf(const VEL::CImage& owner) const
{
    // A view that holds any of another image's pixels begins inside them.
    const CImageRef other(owner);
    // std::less orders pointers into different buffers reliably, which the plain operator does not
    // promise.
    const std::less<> isBefore;
    // The end is exclusive: for an owner of 640 x 480, offsets 0 to 307199 count as inside and
    // 307200 does not.
    return other.data_ && !isBefore(data_, other.data_) &&
           isBefore(data_, other.data_ + Velnor::GetNumPixels(other.GetView()));
}

void StoreSegmentation(const CImageRef& image, const Velnor::Segmentation::SSegmentationInfo& info)
{
    // Puts a new record in place of the old one and never changes it, so copies of an image that
    // share the old one are not affected.
    image.GetState().segmentation = boost::make_shared<Velnor::Segmentation::SSegmentationInfo>(info);
}

} // namespace VELImpl

namespace VEL
{

void CImageImplBase::Reset()
{
    state_ = {};
    pixels_.reset();
}

CImage::CImage() : impl_(std::make_unique<CImageImpl>()) {}

CImage::CImage(const unsigned char* data, int width, int height) : CImage()
{
    impl_->state_.width = width;
    impl_->state_.height = height;
    // The size is kept even if no pixels are taken, so such an image reports its width but is not
    // valid. The test also keeps the product below from overflowing: 50000 x 50000 would not fit
    // in an int.
    if (!data || !VELImpl::IsAcceptableSize(width, height))
        return;
    const int numPixels = width * height;
    impl_->pixels_.reset(new unsigned char[numPixels]);
    std::copy_n(data, numPixels, impl_->pixels_.get());
}

CImage::CImage(const CImage& other) : CImage(other.impl_->pixels_.get(), other.GetWidth(), other.GetHeight())
{
    // Takes over type, camera and the remembered segmentation, so a copy need not be segmented
    // again.
    impl_->state_ = other.impl_->state_;
}

CImage& CImage::operator=(const CImage& other)
{
    // The copy is finished before the swap, so if memory runs out this image keeps its old
    // content.
    if (this != &other)
        CImage(other).impl_.swap(impl_);
    return *this;
}

CImage::~CImage() = default;

bool CImage::IsValid() const
{
    return impl_->pixels_ != nullptr;
}

int CImage::GetWidth() const
{
    return impl_->state_.width;
}

int CImage::GetHeight() const
{
    return impl_->state_.height;
}

void CImage::GetData(unsigned char* destination) const
{
    if (!IsValid())
        throw std::invalid_argument("Cannot copy image data since image is not valid");
    if (!destination)
        throw std::invalid_argument("Destination pointer is NULL");
    // The destination must have room for width times height bytes.
    std::copy_n(impl_->pixels_.get(), GetWidth() * GetHeight(), destination);
}

EImageType CImage::GetImageType() const
{
    return impl_->state_.imageType;
}

ECaptureDevice CImage::GetCaptureDevice() const
{
    return impl_->state_.captureDevice;
}

void CImage::SetImageType(EImageType type)
{
    impl_->state_.SetImageType(type);
}

void CImage::SetCaptureDevice(ECaptureDevice device)
{
    impl_->state_.SetCaptureDevice(device);
}

CImageView::CImageView() : impl_(std::make_unique<CImageViewImpl>()) {}

// Nothing is copied or checked here. The caller must keep the pixels alive as long as the view or
// a copy of it is used, and a bad size is noticed only by RequirePixels.
CImageView::CImageView(const unsigned char* data, int width, int height) : CImageView()
{
    impl_->data = data;
    impl_->state.width = width;
    impl_->state.height = height;
}

// Copies the pointer and the state but no pixels, so what is drawn through one view shows in the
// other.
CImageView::CImageView(const CImageView& other) : impl_(std::make_unique<CImageViewImpl>(*other.impl_)) {}

CImageView& CImageView::operator=(const CImageView& other)
{
    *impl_ = *other.impl_;
    return *this;
}

CImageView::~CImageView() = default;

bool CImageView::IsValid() const
{
    // Looks at the pointer alone, so a view with pixels but a width of zero counts as valid here.
    return impl_->data != nullptr;
}

EImageType CImageView::GetImageType() const
{
    return impl_->state.imageType;
}

ECaptureDevice CImageView::GetCaptureDevice() const
{
    return impl_->state.captureDevice;
}

void CImageView::SetImageType(EImageType type)
{
    impl_->state.SetImageType(type);
}

void CImageView::SetCaptureDevice(ECaptureDevice device)
{
    impl_->state.SetCaptureDevice(device);
}

} // namespace VEL
