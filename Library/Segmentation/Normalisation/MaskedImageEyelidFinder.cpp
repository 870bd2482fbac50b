#include "Segmentation/Normalisation/MaskedImageEyelidFinder.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "ImageFilter/BinMorphFilter.h"
#include "ImageFilter/RegionSizeFilter.h"

#include <vigra/flatmorphology.hxx>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

// The paint is 128, give or take what a lossy codec made of it.
constexpr unsigned char kDarkestPaint = 127;
constexpr unsigned char kBrightestPaint = 129;

// The erosion removes iris that happens to have this level; the larger dilation also covers the paint's blended rim.
constexpr int kErosionRadius = 3;
constexpr int kDilationRadius = 6;

/// An eyelid must show in one of this many columns.
constexpr int kColumnsPerEyelidPoint = 8;

/// For each column that is masked at `borderRow` but not throughout, the first pixel from there that is not.
CContour<double> FindEndsOfMaskedRuns(const BinaryImage& masked, int borderRow, int step)
{
    CContour<double> points;
    for (int x = 0; x < masked.width(); ++x)
    {
        vigra::Diff2D pixel(x, borderRow);
        while (masked.isInside(pixel) && masked[pixel])
            pixel.y += step;
        if (pixel.y != borderRow && masked.isInside(pixel))
            points.Append(PointToDouble<int>({pixel.x, pixel.y}));
    }
    return points;
}

} // namespace

void CMaskedImageEyelidFinder::Find()
{
    const auto fit = [&](CParabola<double>& eyelid, const CContour<double>& points) {
        if (points.GetNumPoints() < eye_.width() / kColumnsPerEyelidPoint)
            return false;
        eyelid.Fit(points);
        return true;
    };
    const auto masked = MakeMaskedRegion();
    upperFound_ = fit(upperEyelid_, GetTopEdgePoints(masked));
    lowerFound_ = fit(lowerEyelid_, GetBottomEdgePoints(masked));
    evaluated_ = true;
}

const CMaskedImageEyelidFinder& CMaskedImageEyelidFinder::Evaluated()
{
    if (!evaluated_)
        Find();
    return *this;
}

BinaryImage CMaskedImageEyelidFinder::MakeMaskedRegion() const
{
    BinaryImage painted;
    Image::ThresholdBetween(painted, eye_, kDarkestPaint, kBrightestPaint);
    BinaryImage eroded(painted.size());
    vigra::discErosion(vigra::srcImageRange(painted), vigra::destImage(eroded), kErosionRadius);
    ImageFilter::DilateWithDisc(painted, eroded, kDilationRadius);

    BinaryImage large(painted.size());
    ImageFilter::CRegionSizeFilter(eye_.width(), eye_.width() * eye_.height() + 1).Apply(large, painted);
    return large;
}

CContour<double> CMaskedImageEyelidFinder::GetTopEdgePoints(const BinaryImage& masked)
{
    return FindEndsOfMaskedRuns(masked, 0, 1);
}

CContour<double> CMaskedImageEyelidFinder::GetBottomEdgePoints(const BinaryImage& masked)
{
    return FindEndsOfMaskedRuns(masked, masked.height() - 1, -1);
}

} // namespace Velnor::Segmentation
