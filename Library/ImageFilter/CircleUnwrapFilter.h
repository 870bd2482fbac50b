#pragma once

#include "Image/VelnorImage.h"
#include "Utils/ImageTypes.h"
#include "Utils/Point2D.h"

namespace Velnor::ImageFilter
{

/// Unwraps an image into polar form about a centre, without interpolation.
///
/// The caller sizes the destination. Of its N columns, column a is the direction 2 pi a / N from +x towards +y;
/// row r lies at distance r + 1. Samples outside the source take its nearest pixel.
class CCircleUnwrapFilter
{
public:
    CCircleUnwrapFilter() = default;
    explicit CCircleUnwrapFilter(const Utils::SPoint2D<unsigned>& centre) { SetCentre(Utils::PointToDouble(centre)); }

    /// @throws CImageFilterError if a coordinate is negative or not a number
    void SetCentre(const Utils::SPoint2D<double>& centre);

    void Unwrap(unsigned char* destination, int directions, int distances, const unsigned char* source, int sourceWidth,
                int sourceHeight) const;
    void Apply(VelnorImage& destination, const VelnorImage& source) const;
    void Apply(GreyImage& destination, const GreyView& source) const;

private:
    Utils::SPoint2D<double> centre_;
};

} // namespace Velnor::ImageFilter
