#include "Utils/Contour.h"

#include "Utils/Circle.h"
#include "Utils/UtilsError.h"

#include <bitset>

namespace Velnor::Utils
{

template <typename T>
CContour<T>::CContour(const T* xs, const T* ys, int count)
{
    if (!xs || !ys)
        VELNOR_THROW(CUtilsError, "Construction::Got NULL pointer");
    points_.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i)
        points_.push_back({xs[i], ys[i]});
}

template <typename T>
void CContour<T>::GetCoordinates(boost::shared_array<T>& xs, boost::shared_array<T>& ys) const
{
    xs.reset(new T[points_.size()]);
    ys.reset(new T[points_.size()]);
    std::transform(begin(), end(), xs.get(), [](const Point& point) { return point.x; });
    std::transform(begin(), end(), ys.get(), [](const Point& point) { return point.y; });
}

template <typename T>
SExtent<T> CContour<T>::GetExtent() const
{
    SExtent<T> extent{points_.front(), points_.front()};
    for (const auto& point : points_)
        extent = {{std::min(extent.min.x, point.x), std::min(extent.min.y, point.y)},
                  {std::max(extent.max.x, point.x), std::max(extent.max.y, point.y)}};
    return extent;
}

template <typename T>
double CContour<T>::GetRmsDistance(const CCircle<double>& circle) const
{
    double sum = 0.0;
    for (const auto& point : points_)
        sum += Square(GetDistance(point, circle.GetCentre()) - circle.GetRadius());
    return std::sqrt(sum / GetNumPoints());
}

template <typename T>
int CContour<T>::GetAngularCoverage(const SPoint2D<double>& centre) const
{
    constexpr int kNumSectors = 36;
    constexpr int kSectorDegrees = 360 / kNumSectors;

    std::bitset<kNumSectors> covered;
    for (const auto& point : points_)
    {
        const double degrees = (std::atan2(point.y - centre.y, point.x - centre.x) + kPi) * 180.0 / kPi;
        covered.set(ClampToIndex(degrees / kSectorDegrees, kNumSectors + 1) % kNumSectors);
    }
    return kSectorDegrees * static_cast<int>(covered.count());
}

template <typename T>
SPolygonStatistics CContour<T>::MeasurePolygon() const
{
    double twiceArea = 0.0;
    double perimeter = 0.0;
    SPoint2D<double> moment;
    for (std::size_t i = 0; i < points_.size(); ++i)
    {
        const auto from = PointToDouble(points_[i]);
        const auto to = PointToDouble(points_[i + 1 < points_.size() ? i + 1 : 0]);
        const double cross = from.x * to.y - to.x * from.y;
        twiceArea += cross;
        moment.x += (from.x + to.x) * cross;
        moment.y += (from.y + to.y) * cross;
        perimeter += GetDistance(from, to);
    }

    const double area = std::abs(0.5 * twiceArea);
    if (area == 0.0)
        return {};
    // The absolute values make the centroid independent of the direction of the trace.
    return {{std::abs(moment.x) / (6.0 * area), std::abs(moment.y) / (6.0 * area)},
            area,
            4 * kPi * area / Square(perimeter)};
}

template <typename T>
void CContour<T>::GetCentreOfMass(SPoint2D<double>& centre, double& area, double& compactness) const
{
    if (GetNumPoints() < kMinPointsForCentreOfMass)
        VELNOR_THROW(CUtilsError, "Don't have enough points to calculate centre of mass");
    const auto polygon = MeasurePolygon();
    area = polygon.area;
    compactness = polygon.compactness;
    if (area != 0.0)
        centre = polygon.centroid;
}

template class CContour<int>;
template class CContour<double>;

} // namespace Velnor::Utils
