#pragma once

#include <vector>

// Eyes for tests, benchmarks and the example. They are no part of the library, and need nothing of it.
namespace Synthetic
{

/// 8-bit grey pixels, row after row.
struct SPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

/// One look at an eye. Lengths are in pixels of a frame of 640 by 480.
struct SCapture
{
    unsigned identity = 0; ///< decides the texture of the iris
    unsigned seed = 0;     ///< decides the noise
    double x = 320.0;      ///< of both centres
    double y = 240.0;
    double pupilRadius = 40.0;
    double irisRadius = 105.0;
    double rotation = 0.0;    ///< radians
    double noise = 2.0;       ///< grey levels
    double upperLid = 130.0;  ///< height of the opening above the centre
    double lowerLid = 130.0;  ///< and below it
    double reflectionX = 8.0; ///< from the centre
    double reflectionY = -6.0;
    double reflectionRadius = 7.0; ///< 0 for none
};

/// The capture with this number of the eye with this identity: all but the iris varies with the number.
SCapture MakeCapture(unsigned identity, unsigned number);

/// A picture of `scale` times 640 by 480.
SPicture Render(const SCapture& capture, double scale = 1.0);

/// A picture of width by height pixels, at the scale of a frame of 640 by 480.
SPicture Render(const SCapture& capture, int width, int height);

inline SPicture MakeEye(unsigned identity, unsigned number)
{
    return Render(MakeCapture(identity, number));
}

/// Pixels drawn evenly from `darkest` to `brightest`.
SPicture MakeNoise(int width, int height, unsigned seed, int darkest = 0, int brightest = 255);

/// 640 by 480 with 70 dark discs, each a perfect pupil without an iris.
SPicture MakeGridOfPupils();

/// Dark discs of a radius on a bright ground, their centres `spacing` apart in rows and columns.
SPicture MakeLatticeOfPupils(int width, int height, int spacing, int radius);

/// Targets on a bright ground, their centres `spacing` apart in rows and columns: each a dark core, and around it
/// rings of a period, each a bright band and then a dark one of half the period.
SPicture MakeLatticeOfTargets(int width, int height, int spacing, int coreRadius, int numRings, int period);

/// 640 by 480: a lattice of dark discs, each with a highlight at its centre, as the KV3T camera's light leaves one.
SPicture MakeRowsOfHighlights(int spacing, int pupilRadius, int highlightRadius);

} // namespace Synthetic
