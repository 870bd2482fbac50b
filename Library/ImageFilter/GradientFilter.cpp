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

/// Up to this many pixels, a frame of 640 by 480, the magnitudes are held while the strongest is found. Beyond it,
/// where only thin pictures stretched for the pupil search come, they are computed twice instead, for the strongest and
/// then to scale them: an image of them would hold 8 bytes a pixel, most of the memory of a pupil search.
constexpr double kMostHeldMagnitudes = 640.0 * 480.0;

/// Column by column first, which unlike one running maximum vectorises.
void KeepGreatest(std::vector<double>& greatestOfColumns, const double* row)
{
    std::transform(greatestOfColumns.begin(), greatestOfColumns.end(), row, greatestOfColumns.begin(),
                   [](double a, double b) { return std::max(a, b); });
}

double GetGreatest(const std::vector<double>& greatestOfColumns)
{
    return greatestOfColumns.empty() ? 0.0 : *std::max_element(greatestOfColumns.begin(), greatestOfColumns.end());
}

unsigned char ScaleMagnitude(double magnitude, double strongest)
{
    return static_cast<unsigned char>(static_cast<int>(magnitude * 255.0 / strongest + 0.5));
}

} // namespace

/// For each row inside the border, from the top: writes `finish` of each pixel's squared length of the vector of both
/// derivatives to `rowAt(y)`, and then calls `useRow(y)`.
template <typename Finish, typename RowAt, typename UseRow>
void CGradientFilter::ForEachRow(const GreyImage& extended, Finish finish, RowAt rowAt, UseRow useRow)
{
    const int width = extended.width() - 2;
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
        double* const row = rowAt(y);
        for (int x = 0; x < width; ++x)
        {
            const double vertical = kScale * (above.corner[x] + above.edge[x + 1] + above.corner[x + 2] -
                                              below.corner[x] - below.edge[x + 1] - below.corner[x + 2]);
            const double horizontal = kScale * (above.corner[x + 2] + middle.edge[x + 2] + below.corner[x + 2] -
                                                above.corner[x] - middle.edge[x] - below.corner[x]);
            row[x] = finish(horizontal * horizontal + vertical * vertical);
        }
        useRow(y);
    }
}

void CGradientFilter::Apply(const unsigned char* source, int width, int height, unsigned char* destination)
{
    const auto extended = ExtendBorders({source, width, height});
    if (static_cast<double>(width) * height <= kMostHeldMagnitudes)
        ScaleHeldMagnitudes(destination, extended);
    else
        ScaleMagnitudesComputedTwice(destination, extended);
}

void CGradientFilter::ScaleHeldMagnitudes(unsigned char* destination, const GreyImage& extended)
{
    const auto width = static_cast<std::size_t>(extended.width() - 2);
    std::vector<double> magnitudes(width * static_cast<std::size_t>(extended.height() - 2));
    std::vector<double> strongestOfColumns(width);
    const auto rowAt = [&](int y) { return magnitudes.data() + y * width; };
    ForEachRow(
        extended, [](double square) { return std::sqrt(square); }, rowAt,
        [&](int y) { KeepGreatest(strongestOfColumns, rowAt(y)); });
    const double strongest = GetGreatest(strongestOfColumns);
    if (strongest < kRoundingNoise)
        std::fill(destination, destination + magnitudes.size(), 0);
    else
        std::transform(magnitudes.begin(), magnitudes.end(), destination,
                       [=](double magnitude) { return ScaleMagnitude(magnitude, strongest); });
}

void CGradientFilter::ScaleMagnitudesComputedTwice(unsigned char* destination, const GreyImage& extended)
{
    // The square root is monotonic and correctly rounded, so that the root of the greatest square is the greatest
    // magnitude, exactly.
    const auto width = static_cast<std::size_t>(extended.width() - 2);
    std::vector<double> row(width);
    std::vector<double> strongestOfColumns(width);
    const auto rowAt = [&](int) { return row.data(); };
    ForEachRow(
        extended, [](double square) { return square; }, rowAt,
        [&](int) { KeepGreatest(strongestOfColumns, row.data()); });
    const double strongest = std::sqrt(GetGreatest(strongestOfColumns));
    if (strongest < kRoundingNoise)
    {
        std::fill_n(destination, width * static_cast<std::size_t>(extended.height() - 2), 0);
        return;
    }
    ForEachRow(
        extended, [](double square) { return std::sqrt(square); }, rowAt,
        [&](int y) {
            std::transform(row.begin(), row.end(), destination + y * width,
                           [=](double magnitude) { return ScaleMagnitude(magnitude, strongest); });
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
