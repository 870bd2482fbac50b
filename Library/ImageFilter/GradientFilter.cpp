#include "ImageFilter/GradientFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"
#include "ImageFilter/ImageFilterError.h"
#include "Utils/Numeric.h"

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

/// Column by column first, which unlike one running maximum vectorises.
double FindMaximum(const RealImage& image)
{
    std::vector<double> maxima(image.width());
    for (int y = 0; y < image.height(); ++y)
        std::transform(maxima.begin(), maxima.end(), image[y], maxima.begin(),
                       [](double a, double b) { return std::max(a, b); });
    return *std::max_element(maxima.begin(), maxima.end());
}

} // namespace

void CGradientFilter::Apply(const unsigned char* source, int width, int height, unsigned char* destination)
{
    const auto magnitudes = ComputeDerivatives(ExtendBorders({source, width, height}));
    const double strongest = FindMaximum(magnitudes);
    if (strongest < kRoundingNoise)
        std::fill_n(destination, GetNumPixels(magnitudes), 0);
    else
        std::transform(magnitudes.begin(), magnitudes.end(), destination, [=](double magnitude) {
            return static_cast<unsigned char>(static_cast<int>(magnitude * 255.0 / strongest + 0.5));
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

/// The length of the vector of both derivatives, for each pixel inside the border.
RealImage CGradientFilter::ComputeDerivatives(const GreyImage& extended)
{
    const int width = extended.width() - 2;
    RealImage magnitudes(width, extended.height() - 2, vigra::SkipInitialization);
    SWeightedRow above;
    SWeightedRow middle;
    SWeightedRow below;
    middle.Load(extended[0], extended.width());
    below.Load(extended[1], extended.width());
    for (int y = 0; y < magnitudes.height(); ++y)
    {
        std::swap(above, middle);
        std::swap(middle, below);
        below.Load(extended[y + 2], extended.width());
        double* const row = magnitudes[y];
        for (int x = 0; x < width; ++x)
        {
            const double vertical = kScale * (above.corner[x] + above.edge[x + 1] + above.corner[x + 2] -
                                              below.corner[x] - below.edge[x + 1] - below.corner[x + 2]);
            const double horizontal = kScale * (above.corner[x + 2] + middle.edge[x + 2] + below.corner[x + 2] -
                                                above.corner[x] - middle.edge[x] - below.corner[x]);
            row[x] = std::sqrt(horizontal * horizontal + vertical * vertical);
        }
    }
    return magnitudes;
}

} // namespace Velnor::ImageFilter
