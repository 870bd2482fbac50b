/*
 * Draws the pupil and iris circles of a segmentation into the pixels of an image. Images that own
 * their pixels and views on foreign ones share one path through CImageRef. An image without pixels
 * is refused by an exception, and a circle that was not found is left out.
 */
#include "Drawing.h"

#include "ImageObjects.h"

namespace VELImpl
{
namespace
{

// A circle of radius 200 is about 1257 pixels round, so large circles come out dotted.
constexpr unsigned kNumCirclePoints = 512;
constexpr unsigned char kWhite = 255;

bool DrawResult(const CImageRef& image, const VEL::SSegmentationResult& result)
{
    image.RequirePixels("Cannot draw on image since it has no valid data.");
    if (result.pupilFound)
        DrawCircleContour(image.GetView(), {result.pupilX, result.pupilY, result.pupilRadius});
    if (result.irisFound)
        DrawCircleContour(image.GetView(), {result.irisX, result.irisY, result.irisRadius});
    return true;
}

} // namespace

void DrawPoints(const Velnor::GreyView& image, const Velnor::Utils::CContour<int>& points, unsigned char value)
{
    // A circle may reach past the border, so each point is tested before it is written.
    for (const auto& point : points)
        if (image.isInside({point.x, point.y}))
            Velnor::GetWritableRow(image, point.y)[point.x] = value;
}

void DrawCircleContour(const Velnor::GreyView& image, const Velnor::Utils::CCircle<int>& circle)
{
    DrawPoints(image, circle.GetContour(kNumCirclePoints), kWhite);
}

} // namespace VELImpl

namespace VEL
{

bool VisualiseSegmentation(CImage& image, const SSegmentationResult& result)
{
    return VELImpl::DrawResult(image, result);
}

bool VisualiseSegmentation(CImageView& image, const SSegmentationResult& result)
{
    return VELImpl::DrawResult(image, result);
}

} // namespace VEL
