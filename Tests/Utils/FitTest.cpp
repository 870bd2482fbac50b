/*
 * Runs the matrix solvers and the parabola, circle and Fourier fits on input built from a known
 * answer, then compares what comes back, exactly or within a tolerance. Degenerate input must
 * either throw CUtilsError or, for the mask fit, yield a circle of radius 0. Two tests also pin
 * down what a failed fit leaves in an object that held a result before.
 */
#include "Support/TestImages.h"
#include "Utils/CircleFitting.h"
#include "Utils/MatrixFunctions.h"
#include "Utils/Parabola.h"
#include "Utils/UtilsError.h"

using namespace Velnor;
using namespace Velnor::Utils;
namespace ublas = boost::numeric::ublas;

namespace
{

Matrix MakeMatrix(std::size_t size, const std::vector<double>& values)
{
    // Values fill the matrix in storage order; more than size * size of them would run past its
    // end.
    Matrix matrix(size, size);
    std::copy(values.begin(), values.end(), matrix.data().begin());
    return matrix;
}

CContour<int> Diamond(int x, int y, int radius)
{
    // The points are (x + radius, y), (x, y + radius), (x - radius, y) and (x, y - radius), in
    // this order.
    return CCircle<int>(x, y, radius).GetContour(4);
}

/// The top of a circle as an edge mask of the normalised image.
GreyImage MakeArcMask(const CCircle<double>& circle)
{
    return PaintImage(512, 72, [&](int x, int y) {
        return std::abs(GetDistance(SPoint2D<int>{x, y}, circle.GetCentre()) - circle.GetRadius()) < 0.5;
    });
}

} // namespace

TEST(Matrices, AllSolversAgreeWithTheDefinition)
{
    const auto matrix = MakeMatrix(3, {1, 2, 7, 4, 1, 0, 2, 9, 3}); // needs exchanges of rows and columns
    Vector solution(3);
    std::iota(solution.begin(), solution.end(), 1.0);
    const ublas::identity_matrix<double> identity(3);

    // GaussJordan works in place: a turns into the inverse and b into the solution. That is why
    // the matrix is copied, and why both are set again before CroutSolve.
    auto a = matrix;
    Vector b = ublas::prod(matrix, solution);
    GaussJordan(a, b);
    EXPECT_LT(ublas::norm_inf(b - solution), 1e-12);
    EXPECT_LT(ublas::norm_inf(ublas::prod(a, matrix) - identity), 1e-12);

    MatInv(a, matrix);
    EXPECT_LT(ublas::norm_inf(ublas::prod(a, matrix) - identity), 1e-12);
    EXPECT_EQ(MatInv(Matrix2{{{4, 7}, {2, 6}}}), (Matrix2{{{0.6, -0.7}, {-0.2, 0.4}}})); // each quotient rounded once
    EXPECT_NEAR(Determinant(matrix), 217, 1e-10);
    // Swapping two rows of the identity flips the sign, so row exchanges must be accounted for.
    EXPECT_EQ(Determinant(MakeMatrix(3, {0, 1, 0, 1, 0, 0, 0, 0, 1})), -1);

    a = matrix;
    b = ublas::prod(matrix, solution);
    CroutSolve(a, b);
    EXPECT_LT(ublas::norm_inf(b - solution), 1e-12);
}

TEST(Matrices, SingularOnesAreRefused)
{
    const auto zeroRow = MakeMatrix(3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
    Matrix result(3, 3);
    EXPECT_EQ(Determinant(zeroRow), 0.0);
    EXPECT_ERROR(CUtilsError, "Got singular matrix", MatInv(result, zeroRow));
    // Zero is judged by size: this matrix has an inverse, but its determinant of 1e-9 counts as
    // zero.
    EXPECT_ERROR(CUtilsError, "determinant is zero", MatInv(result, 1e-3 * ublas::identity_matrix<double>(3)));
    EXPECT_ERROR(CUtilsError, "determinant is zero", MatInv(result, MakeMatrix(2, {1, 2, 2, 4})));
}

TEST(ParabolaFit, PassesThroughItsPointsOrStaysAsItWas)
{
    CParabola<double> parabola;
    // Points of 2x^2 + 3x + 1, for example 8 + 6 + 1 = 15 at x = 2. The empty fit that follows
    // throws and must leave these coefficients in place.
    parabola.Fit(CContour<double>({{0, 1}, {1, 6}, {2, 15}, {-1, 0}}));
    EXPECT_ERROR(CUtilsError, "GaussJordan: encountered singular matrix", parabola.Fit({}));
    EXPECT_NEAR(parabola.GetA(), 2, 1e-12);
    EXPECT_NEAR(parabola.GetB(), 3, 1e-12);
    EXPECT_NEAR(parabola.GetC(), 1, 1e-12);
}

TEST(CircleFit, FindsTheCircleOfAnArcAndTheIntFormTruncates)
{
    const auto whole = SampleCircle(10.7, 20.7, 5.9);
    EXPECT_THAT(CCircle<double>(CContour<double>({whole.begin(), whole.begin() + 60})),
                IsCircle(10.7, 20.7, 5.9, 1e-6));
    EXPECT_THAT(CCircle<int>(whole), IsCircle(10, 20, 5, 0));
}

TEST(CircleFit, RefusesDegenerateContours)
{
    // One contour per way to fail: no points, one point repeated, and points on a straight line,
    // through which no finite circle passes.
    const struct
    {
        CContour<int> contour;
        const char* error;
    } cases[] = {
        {{}, "Cannot fit circle to empty contour"},
        {CContour<int>({{3, 4}, {3, 4}, {3, 4}}), "Contour may be a single point"},
        {CContour<int>({{0, 0}, {1, 2}, {2, 4}}), "since matrix is singular"},
    };
    for (const auto& test : cases)
        EXPECT_ERROR(CUtilsError, test.error, CCircle<double>{test.contour});
}

TEST(CircleFit, DropsOnlyRepeatsOfTheCandidateBefore)
{
    std::vector<SCircleCandidate> candidates;
    // The second diamond repeats the first and is dropped. The fourth equals the first too, but
    // follows a different candidate and stays.
    FitCircles(candidates, {Diamond(50, 50, 10), Diamond(50, 50, 10), Diamond(50, 51, 10), Diamond(50, 50, 10)});
    ASSERT_EQ(candidates.size(), 3U);
    EXPECT_THAT(candidates[1].circle, IsCircle(50, 51, 10, 1e-9));
}

TEST(CircleFit, BandExcludesItsLimits)
{
    CContour<int> points({{8, 0}, {9, 0}, {45, 0}, {46, 0}});
    // Distances must lie strictly between 10 - 2 = 8 and 10 + 36 = 46.
    FilterPointsByCircleBand(points, {0, 0, 10}, 2, 36);
    EXPECT_THAT(points, testing::ElementsAre(IsPoint(9, 0), IsPoint(45, 0)));
}

TEST(CircleFit, TakesForAnEyelidOnlyAnArcInItsPlace)
{
    auto mask = MakeArcMask({384, 140, 95});
    mask(384, 60) = mask(390, 66) = 1; // eyelashes
    EXPECT_THAT(FitCircleToMask(mask, 36, true), IsCircle(384, 140, 95, 1.5));
    // Radius 0 means that no circle was accepted.
    EXPECT_EQ(FitCircleToMask(mask, 36, false).GetRadius(), 0);
    EXPECT_EQ(FitCircleToMask(MakeArcMask({420, 140, 95}), 36, true).GetRadius(), 0) << "off the middle";
    EXPECT_EQ(FitCircleToMask(MakeArcMask({384, -30, 95}), 36, true).GetRadius(), 0) << "centred above";
    EXPECT_EQ(FitCircleToMask(PaintImage(512, 72, [](int, int y) { return y == 50; }), 36, true).GetRadius(), 0);
}

TEST(FourierRep, ReproducesABoundaryOfItsOrder)
{
    // Has harmonics up to the second, which a fit of order 3 can represent, so an arc up to 3.8
    // radians is enough to determine the whole boundary.
    const auto radiusAt = [](double t) { return 40 + 3 * std::cos(t) - 2 * std::sin(t) + std::sin(2 * t); };
    CContour<double> points;
    for (int i = 0; i < 20; ++i) // on two thirds of the circle
    {
        const auto offset = PolarToCartesian(0.2 * i, radiusAt(0.2 * i));
        points.Append({100 + offset.x, 50 + offset.y});
    }

    CFourierRep<double> boundary;
    boundary.Fit(points, {100, 50}, 3);
    EXPECT_EQ(boundary.GetOrder(), 3);
    EXPECT_NEAR(boundary.GetMeanRadius(), 40, 1e-9);
    // The contour is placed round the centre given here, not the fitted one, so the expected
    // points have no offset.
    const auto contour = boundary.GetContour(512, {0, 0});
    for (int i = 0; i < 512; ++i)
    {
        const auto expected = PolarToCartesian(2 * kPi * i / 512, radiusAt(2 * kPi * i / 512));
        ASSERT_THAT(contour[i], IsPoint(expected.x, expected.y)) << i;
    }
}

TEST(FourierRep, IsLeftEmptyByAPointOnTheCentre)
{
    auto boundary = MakeRoundBoundary(5);
    // The diamond's first point is (5, 0), the centre itself, where no angle exists. The old
    // boundary is cleared, not kept, and an empty one puts its contour points on the given centre.
    EXPECT_ERROR(CUtilsError, "Contour point & Centre are same", boundary.Fit(Diamond(0, 0, 5), {5, 0}, 2));
    EXPECT_EQ(boundary.GetOrder(), 0);
    EXPECT_THAT(boundary.GetContour(2, {7, 8}), testing::ElementsAre(IsPoint(7, 8), IsPoint(7, 8)));
}
