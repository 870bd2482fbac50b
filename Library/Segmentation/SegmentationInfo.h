#pragma once

#include "Utils/FourierRep.h"
#include "Utils/Parabola.h"
#include "Utils/TransformFunctor.h"

#include <string>

namespace Velnor::Segmentation
{

/// A boundary is sampled at this many points, one for each column of the normalised image.
constexpr int kNumBoundaryPoints = 512;

/// What a segmentation found, in the pixels of an eye image of `width` by `height`.
struct SSegmentationInfo
{
    std::string method; ///< the name of the segmenter
    std::string comment;
    int width = 0;
    int height = 0;

    bool pupilFound = false;
    Utils::SPoint2D<double> pupilCentre;
    Utils::CFourierRep<double> pupilBoundary; ///< about pupilCentre

    bool irisFound = false;
    Utils::SPoint2D<double> irisCentre;
    Utils::CFourierRep<double> irisBoundary; ///< about irisCentre

    bool upperEyelidFound = false;
    Utils::CParabola<double> upperEyelid;
    bool lowerEyelidFound = false;
    Utils::CParabola<double> lowerEyelid;

    bool HasPupilAndIris() const { return pupilFound && irisFound; }
    Utils::CContour<double> GetPupilContour() const
    {
        return pupilBoundary.GetContour(kNumBoundaryPoints, pupilCentre);
    }
    Utils::CContour<double> GetIrisContour() const { return irisBoundary.GetContour(kNumBoundaryPoints, irisCentre); }

    /// Moves the eyelids that were found.
    void TransformEyelids(const Utils::CTransformFunctor& transform)
    {
        if (upperEyelidFound)
            upperEyelid = transform.TransformParabola(upperEyelid);
        if (lowerEyelidFound)
            lowerEyelid = transform.TransformParabola(lowerEyelid);
    }
};

} // namespace Velnor::Segmentation
