/*
 * Builds images, contours and boundaries for tests of the inner modules, and gives matchers that
 * print the circle or point they were given. Images come either from a synthetic picture or from a
 * function of x and y.
 */
#pragma once

// For the tests of the library's inner modules.

#include "Support/Testing.h"
#include "Utils/Circle.h"
#include "Utils/FourierRep.h"
#include "Utils/ImageTypes.h"

inline Velnor::GreyImage ToImage(const Synthetic::SPicture& picture)
{
    return {picture.width, picture.height, picture.pixels.data()};
}

inline Velnor::GreyImage MakeImage(int width, int height, const Bytes& pixels)
{
    return ToImage({width, height, pixels});
}

// Levels are cast without clamping, so an integer level of 256 becomes 0. The result is a new
// image, so levelAt may read the very image the caller is about to replace.
template <typename Level>
Velnor::GreyImage PaintImage(int width, int height, Level levelAt)
{
    Velnor::GreyImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image(x, y) = static_cast<unsigned char>(levelAt(x, y));
    return image;
}

inline Velnor::GreyImage MakeFlatImage(int width, int height, int level)
{
    return PaintImage(width, height, [=](int, int) { return level; });
}

template <typename TImage>
Bytes PixelsOf(const TImage& image)
{
    return {image.begin(), image.end()};
}

inline Velnor::Utils::CContour<double> SampleCircle(double x, double y, double radius, int numPoints = 512)
{
    Velnor::Utils::CContour<double> contour;
    for (int i = 0; i < numPoints; ++i)
    {
        // Starts at (x + radius, y) and stops one step short of a full turn, so no point occurs
        // twice. Four points of radius 10 round the origin lie at about (10, 0), (0, 10), (-10, 0)
        // and (0, -10).
        const double angle = 2 * Velnor::Utils::kPi * i / numPoints;
        contour.Append({x + radius * std::cos(angle), y + radius * std::sin(angle)});
    }
    return contour;
}

inline Velnor::Utils::CFourierRep<double> MakeRoundBoundary(double radius)
{
    Velnor::Utils::CFourierRep<double> boundary;
    boundary.Fit(Velnor::Utils::CContour<double>({{radius, 0.0}}), {}, 1);
    return boundary;
}

MATCHER_P4(IsCircle, x, y, radius, tolerance, "")
{
    *result_listener << "it is (" << arg.GetX() << ", " << arg.GetY() << ", " << arg.GetRadius() << ")";
    // The tolerance holds for each coordinate by itself, so a centre may be off by that much in x
    // and y at once.
    return std::abs(arg.GetX() - x) <= tolerance && std::abs(arg.GetY() - y) <= tolerance &&
           std::abs(arg.GetRadius() - radius) <= tolerance;
}

MATCHER_P2(IsPoint, x, y, "")
{
    *result_listener << "it is (" << arg.x << ", " << arg.y << ")";
    return std::abs(arg.x - x) < 1e-6 && std::abs(arg.y - y) < 1e-6;
}
