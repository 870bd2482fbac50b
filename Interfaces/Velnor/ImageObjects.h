#pragma once

#include "Boundary.h"
#include "Segmentation/SegmentationInfo.h"
#include "Utils/ImageTypes.h"

#include <Velnor/Velnor.hpp>

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

namespace VELImpl
{

/// All that both image classes hold besides their pixels.
struct SImageState
{
    void SetImageType(VEL::EImageType type);
    void SetCaptureDevice(VEL::ECaptureDevice device);

    int width = 0;
    int height = 0;
    VEL::EImageType imageType = VEL::kEyeImage;
    VEL::ECaptureDevice captureDevice = VEL::kAnyCamera;

    /// The last segmentation, if any. Copies of an image share the record, so it is replaced and never changed.
    boost::shared_ptr<const Velnor::Segmentation::SSegmentationInfo> segmentation;

    /// Where the pupil is searched. The interface has no way to set it, so it is all zero: the whole image.
    vigra::Rect2D region;
};

} // namespace VELImpl

namespace VEL
{

class CImageImplBase
{
public:
    virtual ~CImageImplBase() = default;

    /// Back to the state of a new image, without allocating.
    void Reset();

    VELImpl::SImageState state_;
    boost::shared_array<unsigned char> pixels_; ///< never shared; null unless the size is acceptable
};

class CImageImpl final : public CImageImplBase
{
};

struct CImageViewImpl
{
    const unsigned char* data = nullptr;
    VELImpl::SImageState state;
};

} // namespace VEL

namespace VELImpl
{

/// Either kind of image object, so that each request is written once.
class CImageRef
{
public:
    CImageRef(const VEL::CImage& image)
        : data_(SAccess::GetImpl(image).pixels_.get()), state_(&SAccess::GetImpl(image).state_)
    {}
    CImageRef(const VEL::CImageView& view) : data_(SAccess::GetImpl(view).data), state_(&SAccess::GetImpl(view).state)
    {}

    /// @throws std::invalid_argument with this message if there are no pixels, or a view's size is not acceptable
    void RequirePixels(const char* message) const;

    Velnor::GreyView GetView() const { return {data_, state_->width, state_->height}; }

    /// Writable also for a constant image: the segmentation cache is the one thing that reading changes.
    SImageState& GetState() const { return *state_; }

    /// Whether any of the pixels belongs to that image.
    bool UsesPixelsOf(const VEL::CImage& owner) const;

private:
    const unsigned char* data_;
    SImageState* state_;
};

/// Makes the image remember a copy of the record. Its own copies keep what they had.
void StoreSegmentation(const CImageRef& image, const Velnor::Segmentation::SSegmentationInfo& info);

} // namespace VELImpl
