#pragma once

#include "ImageObjects.h"

namespace VELImpl
{

/// A whole enrol request with a result. Its lasting effect is that the image remembers its segmentation.
bool SegmentForIrisImage(VEL::CEnrolTemplate& target, VEL::SSegmentationResult& result, const CImageRef& image);

} // namespace VELImpl
