#pragma once

#include "Utils/ImageTypes.h"
#include "Utils/Parabola.h"

namespace Velnor::Segmentation
{

/// Finds the eyelids of a masked ISO iris image, in which they are painted grey 128.
/// The search runs once, when its first result is asked for. An eyelid that is not found is the zero parabola.
class CMaskedImageEyelidFinder
{
public:
    /// Keeps the view, not a copy of the pixels.
    explicit CMaskedImageEyelidFinder(const GreyView& eye) : eye_(eye) {}

    bool IsUpperEyelidFound() { return Evaluated().upperFound_; }
    bool IsLowerEyelidFound() { return Evaluated().lowerFound_; }
    Utils::CParabola<double> GetUpperEyelid() { return Evaluated().upperEyelid_; }
    Utils::CParabola<double> GetLowerEyelid() { return Evaluated().lowerEyelid_; }

    /// @throws CUtilsError if the image is too narrow for a parabola
    void Find();

private:
    const CMaskedImageEyelidFinder& Evaluated();
    BinaryImage MakeMaskedRegion() const;
    static Utils::CContour<double> GetTopEdgePoints(const BinaryImage& masked);
    static Utils::CContour<double> GetBottomEdgePoints(const BinaryImage& masked);

    GreyView eye_;
    bool evaluated_ = false;
    bool upperFound_ = false;
    bool lowerFound_ = false;
    Utils::CParabola<double> upperEyelid_;
    Utils::CParabola<double> lowerEyelid_;
};

} // namespace Velnor::Segmentation
