#include "ImageFilter/GradientFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"
#include "ImageFilter/ImageFilterError.h"
#include "Utils/Numeric.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

// Written out, since the exponential function that they come from differs between platforms in its last bit.
constexpr double kCornerWeight = 5.681786056422592;
constexpr double kEdgeWeight = 15.663950412483182;
constexpr double kScale = -0.025465151515151514;

/// The weighted sums of a flat image do not cancel exactly. A step of one grey level gives more than 0.1.
constexpr double kRoundingNoise = 1e-9;

/// One image row times each of the two weights; three output rows read it.
struct SWeightedRow
{
    void Load(const unsigned char* pixels, int width)
    {
        corner.resize(width);
        edge.resize(width);
        std::transform(pixels, pixels + width, corner.begin(), [](double pixel) { return kCornerWeight * pixel; });
        std::transform(pixels, pixels + width, edge.begin(), [](double pixel) { return kEdgeWeight * pixel; });
    }

    std::vector<double> corner;
    std::vector<double> edge;
};

} // namespace

/// The squared length of the vector of both derivatives, for each pixel inside the border, a row at a time from the
/// top: `useRow(y, squares)`.
template <typename UseRow>
void CGradientFilter::ForEachRowOfSquares(const GreyImage& extended, UseRow useRow)
{
    const int width = extended.width() - 2;
    std::vector<double> squares(width);
    SWeightedRow above;
    SWeightedRow middle;
    SWeightedRow below;
    middle.Load(extended[0], extended.width());
    below.Load(extended[1], extended.width());
    for (int y = 0; y < extended.height() - 2; ++y)
    {
        std::swap(above, middle);
        std::swap(middle, below);
        below.Load(extended[y + 2], extended.width());
        for (int x = 0; x < width; ++x)
        {
            const double vertical = kScale * (above.corner[x] + above.edge[x + 1] + above.corner[x + 2] -
                                              below.corner[x] - below.edge[x + 1] - below.corner[x + 2]);
            const double horizontal = kScale * (above.corner[x + 2] + middle.edge[x + 2] + below.corner[x + 2] -
                                                above.corner[x] - middle.edge[x] - below.corner[x]);
            squares[x] = horizontal * horizontal + vertical * vertical;
        }
        useRow(y, squares);
    }
}

void CGradientFilter::Apply(const unsigned char* source, int width, int height, unsigned char* destination)
{
    // The magnitudes are computed twice, for the strongest and then to scale them: an image of them would hold 8 bytes
    // a pixel, most of the memory of a pupil search. The square root is monotonic and correctly rounded, so that the
    // root of the greatest square is the greatest magnitude, exactly.
    const auto extended = ExtendBorders({source, width, height});
    double strongestSquare = 0.0;
    ForEachRowOfSquares(extended, [&](int, const std::vector<double>& squares) {
        for (const double square : squares)
            strongestSquare = std::max(strongestSquare, square);
    });
    const double strongest = std::sqrt(strongestSquare);
    if (strongest < kRoundingNoise)
    {
        std::fill_n(destination, static_cast<std::size_t>(width) * height, 0);
        return;
    }
    ForEachRowOfSquares(extended, [&](int y, const std::vector<double>& squares) {
        std::transform(squares.begin(), squares.end(), destination + static_cast<std::size_t>(y) * width,
                       [=](double square) {
                           const double magnitude = std::sqrt(square);
                           return static_cast<unsigned char>(static_cast<int>(magnitude * 255.0 / strongest + 0.5));
                       });
    });
}

void CGradientFilter::Apply(GreyImage& destination, const GreyView& source)
{
    if (destination.size() != source.size())
        VELNOR_THROW(CImageFilterError, "Image size mismatch");
    Apply(source.data(), source.width(), source.height(), destination.begin());
}

GreyImage CGradientFilter::ExtendBorders(const GreyView& image)
{
    return PadForWindow(image, 1, 1);
}

} // namespace Velnor::ImageFilter
