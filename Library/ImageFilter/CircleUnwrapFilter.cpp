#include "ImageFilter/CircleUnwrapFilter.h"

#include "ImageFilter/ImageFilterError.h"
#include "Utils/DirectionSweep.h"

#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

/// One coordinate of the sample points of all directions, which move outwards together.
class CRayCoordinates
{
public:
    CRayCoordinates(int directions, double centre, int imageSize)
        : steps_(directions), positions_(directions, centre), imageSize_(imageSize)
    {}

    /// A ray along an axis must stay on its pixel line, whatever the rounding of its direction.
    void SetStep(int direction, double step)
    {
        constexpr double kAxisTolerance = 1e-15;
        steps_[direction] = std::abs(step) < kAxisTolerance ? 0.0 : step;
    }

    /// By repeated addition: a product would round differently, and hit other pixels.
    void Advance(std::vector<int>& pixelIndices)
    {
        const int imageSize = imageSize_;
        for (std::size_t i = 0; i < positions_.size(); ++i)
        {
            positions_[i] += steps_[i];
            pixelIndices[i] = Utils::ClampToIndex(positions_[i], imageSize);
        }
    }

private:
    std::vector<double> steps_;
    std::vector<double> positions_;
    int imageSize_;
};

} // namespace

void CCircleUnwrapFilter::SetCentre(const Utils::SPoint2D<double>& centre)
{
    if (!(centre.x >= 0.0 && centre.y >= 0.0))
        VELNOR_THROW(CImageFilterError, "Got invalid centre, cannot unwrap.");
    centre_ = centre;
}

void CCircleUnwrapFilter::Unwrap(unsigned char* destination, int directions, int distances, const unsigned char* source,
                                 int sourceWidth, int sourceHeight) const
{
    CRayCoordinates xs(directions, centre_.x, sourceWidth);
    CRayCoordinates ys(directions, centre_.y, sourceHeight);
    Utils::CDirectionSweep direction(directions);
    for (int i = 0; i < directions; ++i, direction.Advance())
    {
        xs.SetStep(i, direction.GetCos());
        ys.SetStep(i, direction.GetSin());
    }

    std::vector<int> columns(directions);
    std::vector<int> rows(directions);
    for (int distance = 0; distance < distances; ++distance)
    {
        xs.Advance(columns);
        ys.Advance(rows);
        destination = std::transform(columns.begin(), columns.end(), rows.begin(), destination,
                                     [=](int x, std::ptrdiff_t y) { return source[y * sourceWidth + x]; });
    }
}

void CCircleUnwrapFilter::Apply(VelnorImage& destination, const VelnorImage& source) const
{
    Unwrap(destination.data, static_cast<int>(destination.width), static_cast<int>(destination.height), source.data,
           static_cast<int>(source.width), static_cast<int>(source.height));
}

void CCircleUnwrapFilter::Apply(GreyImage& destination, const GreyView& source) const
{
    Unwrap(destination.begin(), destination.width(), destination.height(), source.data(), source.width(),
           source.height());
}

} // namespace Velnor::ImageFilter
