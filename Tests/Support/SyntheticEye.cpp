/*
 * Paints reproducible test pictures: eyes with textured irises, noise, and lattices of discs or
 * rings. MakeCapture derives the geometry of an eye from two numbers, Render builds a CEye from it
 * and asks for a grey level at each pixel, and Paint turns the levels into bytes. All randomness
 * comes from seeded CRandom objects, so equal arguments give equal pictures as long as the number
 * and order of draws stay the same. The iris texture depends on the identity alone, the noise on
 * the capture's seed.
 */
#include "SyntheticEye.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Synthetic
{
namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFullTurn = 6.283185307179586;

// Grey levels as under near-infrared light.
constexpr double kPupilLevel = 22.0;
constexpr double kIrisLevel = 98.0;
constexpr double kScleraLevel = 190.0;
constexpr double kSkinLevel = 160.0;
constexpr double kReflectionLevel = 255.0;

constexpr double kUpperLidCurvature = 0.0016;
constexpr double kLowerLidCurvature = 0.0012;

/// The standard's distributions differ between platforms; its generator does not.
class CRandom
{
public:
    explicit CRandom(unsigned seed) : generator_(seed) {}
    double Between(double low, double high)
    {
        // The generator yields 32 bits, so the fraction runs from 0 to just below 1.
        return low + (high - low) * (static_cast<double>(generator_()) / 0x1p32);
    }

private:
    std::mt19937 generator_;
};

/// Random values on a polar grid, interpolated in between.
class CTextureLayer
{
public:
    CTextureLayer(CRandom& random, int directions, int rings, double amplitude) : directions_(directions), rings_(rings)
    {
        // Two rows more than rings: at depth 1 with 7 rings, At reads rows 7 and 8, so 9 are
        // needed.
        for (int i = 0; i < directions * (rings + 2); ++i)
            values_.push_back(random.Between(-amplitude, amplitude));
    }

    /// Both from 0 to 1: round the circle, and from the pupil to the sclera.
    double At(double turn, double depth) const
    {
        const double u = turn * directions_;
        const double v = depth * rings_;
        const auto column = static_cast<int>(u);
        const auto ring = static_cast<int>(v);
        // Blends two neighbouring columns and wraps round the circle: with 48 directions, u =
        // 47.25 takes 0.75 of column 47 and 0.25 of column 0. The first modulo matters when a turn
        // has been rounded up to exactly 1.
        const auto alongRing = [&](int index) {
            const double* const row = &values_[index * directions_];
            return row[column % directions_] * (column + 1 - u) + row[(column + 1) % directions_] * (u - column);
        };
        return alongRing(ring) * (ring + 1 - v) + alongRing(ring + 1) * (v - ring);
    }

private:
    int directions_;
    int rings_;
    std::vector<double> values_;
};

class CEye
{
public:
    // Both layers draw from random_, coarse first, so the order in which the members are declared
    // decides the texture. random_ must stay declared before them.
    explicit CEye(const SCapture& capture)
        : capture_(capture), random_(capture.identity), coarse_(random_, 48, 7, 13.0), fine_(random_, 110, 18, 15.0)
    {}

    /// The grey level at an offset from the centre, layer over layer.
    double At(double dx, double dy) const
    {
        const double distance = std::sqrt(dx * dx + dy * dy);
        double level = kScleraLevel;
        // The iris edge is 6 pixels wide, so its share falls to zero 3 pixels outside the radius,
        // and nothing is lost by skipping the texture there.
        if (distance < capture_.irisRadius + 3.0)
        {
            Cover(level, GetIrisLevel(dx, dy, distance), capture_.irisRadius - distance, 6.0);
            Cover(level, kPupilLevel, capture_.pupilRadius - distance, 2.0);
        }
        if (capture_.reflectionRadius > 0.0 && distance < capture_.irisRadius)
            Cover(level, kReflectionLevel,
                  capture_.reflectionRadius - std::hypot(dx - capture_.reflectionX, dy - capture_.reflectionY), 1.0);
        // dy grows downwards. With the default lid of 130, skin begins 130 pixels above the centre
        // at dx = 0 and 114 above it at dx = 100. The lids come last, so they hide iris, pupil and
        // highlight alike.
        Cover(level, kSkinLevel, kUpperLidCurvature * dx * dx - capture_.upperLid - dy, 3.0);
        Cover(level, kSkinLevel, kLowerLidCurvature * dx * dx - capture_.lowerLid + dy, 3.0);
        return level;
    }

private:
    /// Lays a shape over the level, at a point `inside` pixels inside its edge, which is `blur` pixels wide.
    static void Cover(double& level, double shapeLevel, double inside, double blur)
    {
        // On the edge itself the shape has half the share. With a blur of 2 it has all of it from
        // 1 pixel inside, and none from 1 pixel outside.
        level += (shapeLevel - level) * std::clamp(inside / blur + 0.5, 0.0, 1.0);
    }

    /// The texture stretches with the pupil, as a real iris does.
    double GetIrisLevel(double dx, double dy, double distance) const
    {
        const double turns = (std::atan2(dy, dx) - capture_.rotation) / kFullTurn;
        // Brings the angle into one turn, so that a negative one never gives a negative column:
        // -0.25 becomes 0.75.
        const double turn = turns - std::floor(turns);
        // At least 1, so that a pupil as large as the iris does not divide by zero.
        const double ringWidth = std::max(capture_.irisRadius - capture_.pupilRadius, 1.0);
        const double depth = std::clamp((distance - capture_.pupilRadius) / ringWidth, 0.0, 1.0);
        // The layers add at most 13 and 15 levels either way, so the iris stays between 70 and 126
        // before the noise.
        return kIrisLevel + coarse_.At(turn, depth) + fine_.At(turn, depth);
    }

    SCapture capture_;
    CRandom random_;
    CTextureLayer coarse_;
    CTextureLayer fine_;
};

// Asks for each level once, row by row. Callers that draw noise in levelAt rely on that order.
// Levels are clamped to a byte and then truncated, not rounded.
template <typename Level>
SPicture Paint(int width, int height, Level levelAt)
{
    SPicture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(static_cast<unsigned char>(std::clamp<double>(levelAt(x, y), 0.0, 255.0)));
    return picture;
}

} // namespace

SCapture MakeCapture(unsigned identity, unsigned number)
{
    SCapture capture;
    capture.identity = identity;
    // Uses a generator of its own, seeded with the identity alone, so that all captures of an eye
    // have the same iris radius.
    capture.irisRadius = CRandom(identity).Between(98.0, 116.0);

    // Identity 1, number 1 gives 7921. Numbers below 7919 keep neighbouring identities apart;
    // number 7919 of identity 1 would repeat the seed of number 0 of identity 2.
    capture.seed = identity * 7919U + number + 1U;
    // The draws below share one sequence: adding or moving one changes every value after it, and
    // with it the pictures tests rely on.
    CRandom random(capture.seed);
    capture.x = random.Between(290.0, 350.0);
    capture.y = random.Between(220.0, 260.0);
    capture.pupilRadius = random.Between(34.0, 48.0);
    capture.rotation = random.Between(-0.05, 0.05);
    capture.noise = random.Between(1.5, 3.5);
    capture.upperLid = capture.irisRadius * random.Between(0.75, 1.1);
    capture.lowerLid = capture.irisRadius * random.Between(0.9, 1.2);
    // At most 12.8 pixels off centre with a radius of up to 7.5, the highlight stays inside even
    // the smallest pupil of 34.
    capture.reflectionX = random.Between(-9.0, 9.0);
    capture.reflectionY = random.Between(-9.0, 9.0);
    capture.reflectionRadius = random.Between(6.0, 7.5);
    return capture;
}

SPicture Render(const SCapture& capture, double scale)
{
    const CEye eye(capture);
    CRandom random(capture.seed);
    return Paint(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale), [&](int x, int y) {
        // Pixels are mapped back to the 640 by 480 frame before the eye is asked: at scale 2, x =
        // 640 is 320 there. The noise is drawn anew for each output pixel and is not scaled.
        return eye.At(x / scale - capture.x, y / scale - capture.y) + random.Between(-capture.noise, capture.noise);
    });
}

// Keeps the capture's scale and its distance from the top left corner, so another size crops the
// view or widens it.
SPicture Render(const SCapture& capture, int width, int height)
{
    const CEye eye(capture);
    CRandom random(capture.seed);
    return Paint(width, height, [&](int x, int y) {
        return eye.At(x - capture.x, y - capture.y) + random.Between(-capture.noise, capture.noise);
    });
}

SPicture MakeNoise(int width, int height, unsigned seed, int darkest, int brightest)
{
    CRandom random(seed);
    // Paint truncates, so the range ends one higher to give the brightest level an equal share.
    return Paint(width, height, [&](int, int) { return random.Between(darkest, brightest + 1); });
}

SPicture MakeGridOfPupils()
{
    constexpr int kSpacing = 64;
    constexpr int kRadius = 26;
    return Paint(kWidth, kHeight, [](int x, int y) {
        const int dx = x % kSpacing - kSpacing / 2;
        const int dy = y % kSpacing - kSpacing / 2;
        // Ten columns fit into 640 pixels; stopping after 7 rows, at y = 448, gives 70 whole discs
        // with no cut row below.
        return y < 7 * kSpacing && dx * dx + dy * dy <= kRadius * kRadius ? 10 : 200;
    });
}

SPicture MakeLatticeOfPupils(int width, int height, int spacing, int radius)
{
    return Paint(width, height, [=](int x, int y) {
        const int dx = x % spacing - spacing / 2;
        const int dy = y % spacing - spacing / 2;
        return dx * dx + dy * dy <= radius * radius ? 10 : 200;
    });
}

SPicture MakeLatticeOfTargets(int width, int height, int spacing, int coreRadius, int numRings, int period)
{
    return Paint(width, height, [=](int x, int y) {
        const double beyondCore = std::hypot(x % spacing - spacing / 2, y % spacing - spacing / 2) - coreRadius;
        // With a period of 8, distances from 0 up to 4 beyond the core are bright and those from 4
        // up to 8 dark, repeated for each ring.
        const bool isInRing =
            beyondCore >= 0.0 && beyondCore < numRings * period && std::fmod(beyondCore, period) >= period / 2.0;
        return beyondCore < 0.0 || isInRing ? 20 : 200;
    });
}

SPicture MakeRowsOfHighlights(int spacing, int pupilRadius, int highlightRadius)
{
    return Paint(kWidth, kHeight, [=](int x, int y) {
        const int dx = x % spacing - spacing / 2;
        const int dy = y % spacing - spacing / 2;
        const int distanceSquared = dx * dx + dy * dy;
        // Tested before the pupil, which would otherwise cover it. A radius of 0 still leaves one
        // bright pixel at the centre.
        if (distanceSquared <= highlightRadius * highlightRadius)
            return kReflectionLevel;
        return distanceSquared <= pupilRadius * pupilRadius ? kPupilLevel : kSkinLevel;
    });
}

} // namespace Synthetic
