/*
 * Pins down the geometry helpers, from rounding, points and contours through circles, ellipses and
 * parabolas to boxes, the way back from the unwrapped image and rasterising. Literal expectations
 * fix conventions that callers depend on, such as halves rounding away from zero, sectors of ten
 * degrees and clipping at image edges. Other functions are run beside a second way of getting the
 * same result, such as the arc tangent for sectors or repeated painting for disc masks, and must
 * match it exactly.
 */
#include "Support/TestImages.h"
#include "Utils/BoundingBox.h"
#include "Utils/DirectionSweep.h"
#include "Utils/Ellipse.h"
#include "Utils/Rasterise.h"
#include "Utils/TransformFunctor.h"
#include "Utils/UnwrapBackTransform.h"
#include "Utils/UtilsError.h"

#include <climits>

using namespace Velnor;
using namespace Velnor::Utils;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Errors, NameTheFileAndLineOfTheirThrow)
{
    const auto fail = [] { VELNOR_THROW(CUtilsError, "No good"); };
    // Takes the number of the line above, so the two lines must stay next to each other.
    const int line = __LINE__ - 1;
    EXPECT_ERROR(std::exception,
                 "Exception in file \"Tests/Utils/GeometryTest.cpp\" at line " + std::to_string(line) + ":\n\tNo good",
                 fail());
}

TEST(Rounding, GoesAwayFromZeroAndIsDefinedForEverything)
{
    EXPECT_THAT(CircleToInt({2.5, -2.5, 0.49}), IsCircle(3, -3, 0, 0));
    EXPECT_EQ(Round(-2.5), -3.0);
    EXPECT_EQ(Truncate(-0.7), 0);
    // Casting a NaN or a double beyond the int range is undefined in C++, so the helpers must deal
    // with both first: huge values stay large, while NaN becomes very low or, as an index, 0.
    EXPECT_GT(Truncate(1e300), 1000000);
    EXPECT_LT(RoundToInt(std::nan("")), -1000000);
    EXPECT_EQ(ClampToIndex(std::nan(""), 10), 0);
}

TEST(Points, PolarFormIsRightInEveryQuadrant)
{
    // Runs from -45 to 360 degrees in steps of 22.5, so negative angles and the full turn are
    // covered too.
    for (int i = -2; i <= 16; ++i)
        EXPECT_THAT(PolarToCartesian(i * kPi / 8, 3.0), IsPoint(3 * std::cos(i * kPi / 8), 3 * std::sin(i * kPi / 8)));
}

TEST(Points, SweptDirectionsAreKeptOnlyForTheirNumber)
{
    // More numbers than are kept, each asked for twice, the first ones again after the others.
    for (const int pass : {0, 1})
        for (int numDirections = 0; numDirections <= 12; ++numDirections)
        {
            const auto& swept = GetSweptDirections(numDirections);
            ASSERT_EQ(static_cast<int>(swept.size()), numDirections) << pass;
            // Equality is exact: the kept directions must carry the roundings of a sweep advanced
            // step by step, which need not be those of a cosine computed afresh.
            CDirectionSweep direction(numDirections);
            for (int i = 0; i < numDirections; ++i, direction.Advance())
                ASSERT_EQ(swept[i], (SPoint2D<double>{direction.GetCos(), direction.GetSin()})) << numDirections;
        }
}

TEST(Contour, TakesAndGivesCoordinateArrays)
{
    const double xs[] = {1, 2};
    const double ys[] = {3, 4};
    boost::shared_array<double> outX;
    boost::shared_array<double> outY;
    CContour<double>(xs, ys, 2).GetCoordinates(outX, outY);
    EXPECT_THAT((std::array{outX[0], outX[1], outY[0], outY[1]}), ElementsAre(1, 2, 3, 4));
    EXPECT_ERROR(CUtilsError, "Got NULL pointer", CContour<double>(xs, nullptr, 2));
}

TEST(Contour, CoverageCountsSectorsOfTenDegrees)
{
    EXPECT_EQ(SampleCircle(5, 5, 100).GetAngularCoverage(SPoint2D<int>{5, 5}), 360);
    // Straight left is 360 degrees, and shares the sector of the point just above it.
    EXPECT_EQ(CContour<int>({{-100, 0}, {-100, -1}}).GetAngularCoverage(SPoint2D<int>()), 10);
    // This point lies just short of 360 degrees, in sector 35, while straight left wraps to sector
    // 0, which makes two sectors.
    EXPECT_EQ(CContour<int>({{-100, 0}, {-100, 1}}).GetAngularCoverage(SPoint2D<int>()), 20);
}

TEST(Contour, SectorsAreThoseOfTheArcTangent)
{
    const auto byArcTangent = [](double dx, double dy) {
        // Clamping to 37 values lets exactly 360 degrees through as 36, which the remainder folds
        // onto sector 0. For example, (1, 1) gives 45 + 180 = 225 degrees and so sector 22.
        return ClampToIndex((std::atan2(dy, dx) + kPi) * 180.0 / kPi / 10.0, 37) % 36;
    };
    // Offsets of pixels from a pixel and from fitted centres; directions on each edge and a little off it, where the
    // arc tangent's roundings decide, and a few millionths of a radian off it, where the sector begins to be known
    // without a look at the edges; and what is not a finite number.
    std::vector<SPoint2D<double>> directions;
    for (const double centre : {0.0, 0.5, 0.318309886183791})
        for (int dy = -300; dy <= 300; ++dy)
            for (int dx = -300; dx <= 300; ++dx)
                directions.push_back({dx - centre, dy - centre});
    for (int edge = 0; edge < 36; ++edge)
        for (const double offAngle : {-1e-5, -2e-6, -1e-6, -1e-9, -1e-12, 0.0, 1e-12, 1e-9, 1e-6, 2e-6, 1e-5})
            for (const double radius : {1.0, 7.5, 640.0})
                directions.push_back(PolarToCartesian((edge * 10.0 - 180.0) * kPi / 180.0 + offAngle, radius));
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double odd : {std::nan(""), infinity, -infinity})
        directions.insert(directions.end(), {{odd, 1.0}, {1.0, odd}, {odd, odd}});

    const auto misplaced = std::find_if(directions.begin(), directions.end(), [&](const auto& direction) {
        return GetAngularSector(direction.x, direction.y) != byArcTangent(direction.x, direction.y);
    });
    // The message is evaluated only on failure, so the end iterator is not dereferenced when
    // everything matches.
    EXPECT_TRUE(misplaced == directions.end()) << misplaced->x << ", " << misplaced->y;
}

TEST(Contour, CentreOfMassIgnoresTheDirection)
{
    CContour<int> square({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}});
    SPoint2D<double> centre;
    double area = 0;
    double compactness = 0;
    // The second pass walks the square the other way round, which would flip the sign of a plain
    // shoelace sum.
    for (int pass = 0; pass < 2; ++pass, std::reverse(square.begin(), square.end()))
    {
        square.GetCentreOfMass(centre, area, compactness);
        EXPECT_THAT(centre, IsPoint(5, 5));
        EXPECT_EQ(area, 100);
        // This is 4 * pi * area / perimeter^2, here 400 * pi / 1600.
        EXPECT_DOUBLE_EQ(compactness, kPi / 4);
    }
    EXPECT_ERROR(CUtilsError, "enough points", SampleCircle(0, 0, 9, 5).GetCentreOfMass(centre, area, compactness));
}

TEST(Circle, ContourTruncatesItsOffsetsAndDoesNotOverflow)
{
    EXPECT_THAT(CCircle<int>(10, 20, 5).GetContour(4),
                ElementsAre(IsPoint(15, 20), IsPoint(10, 25), IsPoint(5, 20), IsPoint(10, 15)));
    // Point 5 lies at 225 degrees, with offsets of -3.54 that truncate to -3; rounding down would
    // give (6, 16).
    EXPECT_THAT(CCircle<int>(10, 20, 5).GetContour(8)[5], IsPoint(7, 17));
    // INT_MAX + INT_MAX and INT_MIN - INT_MAX do not fit an int, so the coordinates must stop at
    // its limits.
    EXPECT_EQ(CCircle<int>(INT_MAX, INT_MIN, INT_MAX).GetContour(4)[0].x, INT_MAX);
    EXPECT_EQ(CCircle<int>(INT_MAX, INT_MIN, INT_MAX).GetContour(4)[3].y, INT_MIN);
}

TEST(Circle, EccentricityNeedsNestedCircles)
{
    // Nested, since 3 + 5 is below 10. Equal circles still count as nested, but the last pair does
    // not, as 8 + 5 exceeds 10.
    EXPECT_EQ(CCircle<double>(0, 0, 10).GetEccentricity({3, 0, 5}), 0.25);
    EXPECT_EQ(CCircle<double>(0, 0, 10).GetEccentricity({0, 0, 10}), 0.0);
    EXPECT_ERROR(CUtilsError, "not defined", CCircle<double>(0, 0, 10).GetEccentricity({8, 0, 5}));
}

TEST(Ellipse, PutsItsLongAxisFirstAndEndsForAnyAngle)
{
    CEllipse<double> ellipse; // (x - 1)^2 / 4 + (y - 2)^2 / 9 = 1
    // Multiplying the equation by 36 gives 9x^2 + 4y^2 - 18x - 16y - 11 = 0; the second argument
    // is the absent xy term. The longer axis runs along y, hence the quarter turn.
    ellipse.SetFromConic(9, 0, 4, -18, -16, -11);
    EXPECT_THAT(ellipse.GetCentre(), IsPoint(1, 2));
    EXPECT_THAT((std::array{ellipse.GetSemiAxisA(), ellipse.GetSemiAxisB(), ellipse.GetAngle()}),
                ElementsAre(3, 2, -kPi / 2));

    // Taking off pi step by step would not end for 1e300 or infinity, since the subtraction leaves
    // them unchanged.
    for (const double angle : {2.0, -8.0, 1e300, HUGE_VAL, std::nan("")})
    {
        ellipse = {{}, 2, 1, angle};
        ellipse.NormaliseAngle();
        // Written as a negation so that a NaN angle passes too, because comparisons with NaN are
        // false.
        EXPECT_FALSE(std::abs(ellipse.GetAngle()) > kPi / 2) << angle;
    }
}

TEST(Parabola, MeetsLines)
{
    const CParabola<double> square(1, 0, 0);
    EXPECT_THAT(square.Intersect({{3, 1}, {3, 7}}), ElementsAre(IsPoint(3, 9)));
    // Two crossings come with the larger x first, whichever way the line slopes.
    EXPECT_THAT(square.Intersect({{0, 0}, {1, 1}}), ElementsAre(IsPoint(1, 1), IsPoint(0, 0)));
    EXPECT_THAT(square.Intersect({{0, 0}, {1, -1}}), ElementsAre(IsPoint(0, 0), IsPoint(-1, 1)));
    // The parabola has slope 2 at (1, 1), as this line does, so the double root is reported once.
    EXPECT_THAT(square.Intersect({{1, 1}, {2, 3}}), ElementsAre(IsPoint(1, 1)));
    EXPECT_THAT(square.Intersect({{0, -1}, {1, -1}}), IsEmpty());
    EXPECT_ERROR(CUtilsError, "Both points are the same", CLine({1, 2}, {1, 2}));
    EXPECT_ERROR(CUtilsError, "Cannot compute slope because b = 0", CLine({3, 1}, {3, 7}).GetSlope());
}

TEST(Parabola, KeepsItsRootsWhenFlatOrMetSteeply)
{
    // Falls by 2 per column, so it reaches y = 33 at x = 100 + 67 / 2 = 133.5.
    const CLine slanted({100, 100}, {150, 0});
    const CLine nearlyVertical({320, 200}, {320 + 1e-13, 100});
    // With a at or near 0, the textbook quadratic formula divides by almost nothing or loses its
    // digits to cancellation, yet the ordinary crossing must still be found. A second, far
    // crossing may come with it, so the checks ask only whether the expected point is contained.
    for (const double a : {0.0, 1e-18, -1e-18})
    {
        EXPECT_THAT(CParabola<double>(a, 0, 33).Intersect(slanted), testing::Contains(IsPoint(133.5, 33)));
        EXPECT_THAT(CParabola<double>(a, 0, 33).Intersect(nearlyVertical), testing::Contains(IsPoint(320, 33)));
        // A parallel ray has a tiny discriminant, but touches nothing nearby.
        for (const auto& point : CParabola<double>(a, -2e-16, 33).Intersect({{100, 100}, {150, 100}}))
            EXPECT_GT(std::abs(point.x), 1e6);
    }
    // The expected height is 0.001 * 320^2 + 50 = 152.4.
    EXPECT_THAT(CParabola<double>(0.001, 0, 50).Intersect(nearlyVertical), testing::Contains(IsPoint(320, 152.4)));
}

TEST(Transform, MovesAParabolaWithItsPointsAlsoAStraightOne)
{
    const CTransformFunctor transform(-100, 50, 2);
    // With a = 0 there is no vertex, so a formula that moves the vertex would divide by zero.
    for (const auto& parabola : {CParabola<double>(0.01, 0.5, 20), CParabola<double>(0, 0.5, 20)})
        for (const double x : {-30.0, 0.0, 70.0})
        {
            const auto moved = transform({x, parabola(x)});
            EXPECT_NEAR(transform.TransformParabola(parabola)(moved.x), moved.y, 1e-9);
        }
}

TEST(BoundingBox, ANewMaximumCanSkipTheMinimum)
{
    CBoundingBox plain({639, 479});
    CBoundingBox skipping({639, 479});
    for (const auto& point : {SPoint2D<int>{10, 50}, {30, 20}, {20, 40}})
    {
        plain.Add(point);
        // A point that raises a maximum is not tested against the minimum of that axis. So x = 10
        // and then 30 count only as maxima, 20 becomes the minimum, and the centre is (20 + 30) /
        // 2 = 25 instead of 20.
        skipping.AddMaximumFirst(point);
    }
    EXPECT_THAT(plain.GetCentre(), IsPoint(20, 35));
    EXPECT_THAT(skipping.GetCentre(), IsPoint(25, 35));
}

TEST(BackTransform, CarriesACircleOntoTheRays)
{
    const auto pupil = SampleCircle(300, 200, 40);
    const CUnwrapBackTransform transform(pupil, SampleCircle(300, 200, 112), 512, 72);
    const auto points = transform.Transform({256, 100, 40});
    // Only columns where the circle lies within the 72 rows give a point: 28 columns off the
    // middle it is at row 71.43, at 29 columns at row 72.45.
    ASSERT_EQ(points.size(), 57U); // columns 228 to 284
    // Column 256 of 512 is half a turn, so the ray points left. The circle's top is at row 60, and
    // the 72 rows span the radii 40 to 112, which gives x = 300 - (40 + 60) = 200.
    EXPECT_THAT(points[28], IsPoint(200, 200));
    EXPECT_THAT(transform.Transform({256, 200, 40}), IsEmpty());

    // Each contour needs exactly one point per image column, and the width must not be 0.
    EXPECT_ERROR(CUtilsError, "Contour is empty", CUnwrapBackTransform(pupil, {}, 512, 72));
    EXPECT_ERROR(CUtilsError, "Size mismatch", CUnwrapBackTransform(pupil, SampleCircle(0, 0, 1, 511), 512, 72));
    EXPECT_ERROR(CUtilsError, "Invalid image size", CUnwrapBackTransform(pupil, pupil, 0, 72));
    EXPECT_ERROR(CUtilsError, "Mismatch between width", CUnwrapBackTransform(pupil, pupil, 256, 72));
}

TEST(Rasterise, DiscIsTruncatedAndClipped)
{
    GreyImage image(5, 4);
    // Becomes centre (1, 1) with radius 2. Row and column -1 are cut off, and column 4 lies beyond
    // 1 + 2 = 3.
    DrawFilledCircle(image, {1.9, 1.9, 2.9}, 7);
    EXPECT_EQ(PixelsOf(image), (Bytes{7, 7, 7, 7, 0, 7, 7, 7, 7, 0, 7, 7, 7, 7, 0, 7, 7, 7, 0, 0}));
}

TEST(Rasterise, DiscMaskVisitsWhatWouldBePainted)
{
    // Erased: across the disc, one pixel into the box of (10, 10, 6) from each side, and one pixel short of it.
    const CCircle<int> erased[] = {{7, 12, 3}, {3, 10, 1},  {17, 10, 1}, {10, 3, 1},  {10, 17, 1},
                                   {2, 10, 1}, {18, 10, 1}, {10, 2, 1},  {10, 18, 1}, {-9, -9, 2}};
    for (const auto& circle : {CCircle<int>(10, 10, 6), {1, 18, 7}, {-30, 5, 4}, {10, 10, 100}, {10, 10, -1}})
    {
        BinaryImage painted(24, 20);
        DrawFilledCircle(painted, circle, true);
        CDiscMask mask(circle, painted.size());
        for (const auto& other : erased)
        {
            DrawFilledCircle(painted, other, false);
            mask.Erase(other);
        }
        // Compares the set of pixels only; one visited twice or in another order would go
        // unnoticed here.
        BinaryImage visited(painted.size());
        mask.ForEachPixel([&](int x, int y) { visited(x, y) = true; });
        EXPECT_EQ(PixelsOf(visited), PixelsOf(painted)) << circle.GetX() << ", " << circle.GetY();
    }
}

TEST(Rasterise, DiscPixelsComeInTheMasksOrder)
{
    // Inside, across sides and corners, outside, larger than the image, of no pixels and of one in a corner.
    const CCircle<int> circles[] = {{10, 10, 6},  {1, 18, 7}, {-30, 5, 4}, {10, 10, 100},
                                    {10, 10, -1}, {23, 0, 0}, {12, 25, 8}, {5, 5, 13}};
    for (const auto& circle : circles)
    {
        const vigra::Size2D size(24, 20);
        std::vector<SPoint2D<int>> byMask;
        std::vector<SPoint2D<int>> bySpans;
        CDiscMask(circle, size).ForEachPixel([&](int x, int y) { byMask.push_back({x, y}); });
        ForEachDiscPixel(circle, size, [&](int x, int y) { bySpans.push_back({x, y}); });
        // Comparing lists instead of images also catches a pixel that is visited twice.
        EXPECT_TRUE(bySpans == byMask) << circle.GetX() << ", " << circle.GetY() << ", " << circle.GetRadius();
    }
}

TEST(Rasterise, FillAboveParabolaRoundsAndClamps)
{
    const auto fill = [](const CParabola<double>& parabola) {
        GreyImage image(3, 3);
        FillAboveParabola(image, parabola, 1);
        return PixelsOf(image);
    };
    // The heights at the three columns are -0.5, 0.5 and 1.5, which round to -1, 1 and 2. Each
    // column is filled from row 0 down to and including that row, so column 0 stays empty.
    EXPECT_EQ(fill({0, 1, -0.5}), (Bytes{0, 1, 1, 0, 1, 1, 0, 0, 1}));
    EXPECT_THAT(fill({0, 0, 1e300}), Each(1));
    EXPECT_THAT(fill({0, 0, -1e300}), Each(0));
}
