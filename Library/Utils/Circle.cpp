#include "Utils/Circle.h"

#include "Utils/Ellipse.h"
#include "Utils/MatrixFunctions.h"
#include "Utils/UtilsError.h"

#include <emmintrin.h>

#include <array>
#include <limits>
#include <type_traits>

namespace Velnor::Utils
{
namespace
{

/// Rows of columns.
using Matrix3 = std::array<std::array<double, 3>, 3>;

struct SPointSums
{
    double x = 0.0;
    double y = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
};

/// A point's coordinates in the two lanes of a register, x in the low one.
__m128d LoadPoint(const SPoint2D<int>& point)
{
    static_assert(sizeof(point) == 2 * sizeof(int));
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&point)));
}

__m128d LoadPoint(const SPoint2D<double>& point)
{
    return _mm_setr_pd(point.x, point.y);
}

SPoint2D<double> StorePoint(__m128d lanes)
{
    return {_mm_cvtsd_f64(lanes), _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes))};
}

// The sums below keep x in one lane and y in the other: each lane adds and multiplies as the sums of single values
// would, in the same order, so the results are the same to the bit.

template <typename T>
SPointSums SumPoints(const CContour<T>& contour)
{
    __m128d sums = _mm_setzero_pd();
    __m128d squareSums = _mm_setzero_pd();
    double productSum = 0.0;
    for (const auto& point : contour)
    {
        const __m128d xy = LoadPoint(point);
        const __m128d squares = _mm_mul_pd(xy, xy);
        sums = _mm_add_pd(sums, xy);
        squareSums = _mm_add_pd(squareSums, squares);
        productSum += _mm_cvtsd_f64(_mm_mul_sd(xy, _mm_unpackhi_pd(xy, xy)));
    }
    const auto [x, y] = StorePoint(sums);
    const auto [xx, yy] = StorePoint(squareSums);
    return {x, y, xx, yy, productSum};
}

/// The sums of (u^2 + v^2) u and (u^2 + v^2) v over the normalised points (u, v). Both lanes form u^2 + v^2, the one
/// as v^2 + u^2, which is the same sum.
template <typename T>
SPoint2D<double> SumThirdMoments(const CContour<T>& contour, const SPoint2D<double>& mean, double scale)
{
    const __m128d means = LoadPoint(mean);
    const __m128d scales = _mm_set1_pd(scale);
    __m128d sums = _mm_setzero_pd();
    for (const auto& point : contour)
    {
        const __m128d uv = _mm_mul_pd(_mm_sub_pd(LoadPoint(point), means), scales);
        const __m128d squares = _mm_mul_pd(uv, uv);
        const __m128d squaredLength = _mm_add_pd(squares, _mm_shuffle_pd(squares, squares, 1));
        sums = _mm_add_pd(sums, _mm_mul_pd(squaredLength, uv));
    }
    return StorePoint(sums);
}

Matrix2 InvertSecondMoments(const SPointSums& sums, const SPoint2D<double>& mean, double squaredScale)
{
    const double mixed = (sums.xy - mean.x * sums.y) * squaredScale;
    const Matrix2 moments{
        {{(sums.xx - mean.x * sums.x) * squaredScale, mixed}, {mixed, (sums.yy - mean.y * sums.y) * squaredScale}}};
    try
    {
        return MatInv(moments);
    }
    catch (const CUtilsError&)
    {
        VELNOR_THROW(CUtilsError, "_FitCircle::Can't fit contour to circle since matrix is singular");
    }
}

Matrix3 Transpose(const Matrix3& matrix)
{
    Matrix3 transpose{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            transpose[column][row] = matrix[row][column];
    return transpose;
}

/// Each element is summed from 0 as the inner index rises, with every product, so that the roundings and the signs of
/// zeros are those of the matrix library's product that this replaced: stored templates depend on them.
Matrix3 Multiply(const Matrix3& left, const Matrix3& right)
{
    Matrix3 product{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
        {
            double sum = 0.0;
            for (std::size_t inner = 0; inner < 3; ++inner)
                sum += left[row][inner] * right[inner][column];
            product[row][column] = sum;
        }
    return product;
}

/// Carries the circle u^2 + v^2 + p u + q v + f = 0 of the normalised frame back to image coordinates.
CCircle<double> Denormalise(double p, double q, double f, const SPoint2D<double>& mean, double scale)
{
    const Matrix3 toNormalised{{{scale, 0, -scale * mean.x}, {0, scale, -scale * mean.y}, {0, 0, 1}}};
    const Matrix3 normalisedConic{{{1, 0, p / 2}, {0, 1, q / 2}, {p / 2, q / 2, f}}};
    const Matrix3 conic = Multiply(Transpose(toNormalised), Multiply(normalisedConic, toNormalised));

    CEllipse<double> ellipse;
    ellipse.SetFromConic(conic[0][0], 2 * conic[0][1], conic[1][1], 2 * conic[0][2], 2 * conic[1][2], conic[2][2]);
    return {ellipse.GetCentre(), ellipse.GetSemiAxisA()};
}

/// The fit is well conditioned because it works on points with mean 0 and mean squared length 2.
template <typename T>
CCircle<double> FitLeastSquaresCircle(const CContour<T>& contour)
{
    if (contour.IsEmpty())
        VELNOR_THROW(CUtilsError, "Cannot fit circle to empty contour");

    const double count = contour.GetNumPoints();
    const auto sums = SumPoints(contour);
    const SPoint2D<double> mean{sums.x / count, sums.y / count};
    const double scatter = (sums.yy + sums.xx - mean.x * sums.x) - mean.y * sums.y;
    if (scatter <= 0.0)
        VELNOR_THROW(CUtilsError, "_FitCircle::Can't fit contour to circle.  Contour may be a single point");

    const double squaredScale = 2 * count / scatter;
    const double scale = std::sqrt(squaredScale);
    const auto inverse = InvertSecondMoments(sums, mean, squaredScale);
    const auto third = SumThirdMoments(contour, mean, scale);
    const double p = -(inverse[0][0] * third.x + inverse[0][1] * third.y);
    const double q = -(inverse[1][0] * third.x + inverse[1][1] * third.y);
    const double f =
        -((sums.yy / count - Square(mean.y)) * squaredScale + (sums.xx / count - Square(mean.x)) * squaredScale);
    return Denormalise(p, q, f, mean, scale);
}

/// A host may pass any circle for drawing, so the sum saturates.
int AddOffset(int centre, double offset)
{
    using Limits = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<double>(std::trunc(offset) + centre, Limits::min(), Limits::max()));
}

} // namespace

template <typename T>
template <typename U>
void CCircle<T>::_FitCircle(const CContour<U>& contour)
{
    if constexpr (std::is_integral_v<T>)
        *this = TruncateCircle(FitLeastSquaresCircle(contour));
    else
        *this = FitLeastSquaresCircle(contour);
}

template void CCircle<double>::_FitCircle(const CContour<int>&);
template void CCircle<double>::_FitCircle(const CContour<double>&);
template void CCircle<int>::_FitCircle(const CContour<double>&);

template <>
CContour<int> CCircle<int>::GetContour(unsigned numPoints) const
{
    CContour<int> contour;
    for (unsigned i = 0; i < numPoints; ++i)
    {
        const double angle = i * ((360.0 / numPoints) * (kPi / 180.0));
        contour.Append(
            {AddOffset(centre_.x, std::cos(angle) * radius_), AddOffset(centre_.y, std::sin(angle) * radius_)});
    }
    return contour;
}

template <>
std::vector<SPoint2D<double>> CCircle<double>::IntersectVerticalLine(double x) const
{
    const double distance = std::abs(x - centre_.x);
    if (distance < radius_)
    {
        const double halfChord = std::sqrt(Square(radius_) - Square(distance));
        return {{x, centre_.y + halfChord}, {x, centre_.y - halfChord}};
    }
    if (distance == radius_)
        return {{x, centre_.y}};
    return {};
}

template <>
double CCircle<double>::GetEccentricity(const CCircle& other) const
{
    if (!IsNestedWith(other))
        VELNOR_THROW(CUtilsError, "Calculation of Eccentricity is not defined with the given circles");
    const double distance = GetDistance(centre_, other.centre_);
    const double radiusDifference = std::abs(radius_ - other.radius_);
    if (radiusDifference == 0.0)
        return 0.0;
    return (radiusDifference - distance) / (radiusDifference + distance);
}

} // namespace Velnor::Utils
