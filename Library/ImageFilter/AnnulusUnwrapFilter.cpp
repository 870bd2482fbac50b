/*
 * Samples the source along a straight line for each column, from a point of the inner contour to
 * its partner on the outer one. Apply checks the sizes and walks each line in equal steps.
 * Interpolate blends the four pixels about each sample point, with SNeighbours choosing pixel
 * lines and weight separately for x and y.
 */
#include "ImageFilter/AnnulusUnwrapFilter.h"

#include "ImageFilter/ImageFilterError.h"

namespace Velnor::ImageFilter
{
namespace
{

/// The two pixel lines about a position. Before the first line the weight is negative, which extrapolates.
struct SNeighbours
{
    SNeighbours(double position, int size)
        : first(Utils::ClampToIndex(position, size)), second(std::min(first + 1, size - 1)),
          weight(second > first ? position - first : 0.0)
    {}

    double Blend(double atFirst, double atSecond) const { return atFirst * (1.0 - weight) + atSecond * weight; }

    // The order of declaration matters: second is initialised from first, and weight from both.
    int first;
    int second;
    double weight; ///< of the second
};

unsigned char Interpolate(const GreyView& image, const Utils::SPoint2D<double>& point)
{
    const SNeighbours x(point.x, image.width());
    const SNeighbours y(point.y, image.height());
    const double left = y.Blend(image(x.first, y.first), image(x.first, y.second));
    const double right = y.Blend(image(x.second, y.first), image(x.second, y.second));
    return Utils::RoundToGrey(x.Blend(left, right));
}

} // namespace

CAnnulusUnwrapFilter::CAnnulusUnwrapFilter(int width, int height, int innerSkip, int outerSkip)
    : width_(width), height_(height), innerSkip_(innerSkip), outerSkip_(outerSkip)
{
    if (width < 1 || height < 1)
        VELNOR_THROW(CImageFilterError, "Invalid unwrapped image size");
    if (innerSkip < 0 || outerSkip < 0)
        VELNOR_THROW(CImageFilterError, "Invalid skip size");
}

void CAnnulusUnwrapFilter::Apply(GreyImage& destination, const GreyView& source, const Utils::CContour<double>& inner,
                                 const Utils::CContour<double>& outer) const
{
    if (inner.GetNumPoints() != width_ || outer.GetNumPoints() != width_)
        VELNOR_THROW(CImageFilterError, "Size mismatch between contour size and unwrapped width");
    if (source.width() < 1 || source.height() < 1)
        VELNOR_THROW(CImageFilterError, "Invalid input image size");
    destination.resize(width_, height_);

    // Height 10 with skips 2 and 3 gives 14 steps: row 0 lies at step 2 and row 9 at step 11, 3
    // short of the outer point. The minimum of 1 avoids dividing by 0 for a single row without
    // skips.
    const double numSteps = std::max(height_ + innerSkip_ + outerSkip_ - 1, 1);
    for (int column = 0; column < width_; ++column)
    {
        const auto& from = inner[column];
        const auto& to = outer[column];
        const Utils::SPoint2D<double> step{(to.x - from.x) / numSteps, (to.y - from.y) / numSteps};
        // One step before row 0, because the loop moves the point before it samples.
        Utils::SPoint2D<double> point{from.x + step.x * (innerSkip_ - 1), from.y + step.y * (innerSkip_ - 1)};
        for (int row = 0; row < height_; ++row)
        {
            point = {point.x + step.x, point.y + step.y};
            destination(column, row) = Interpolate(source, point);
        }
    }
}

} // namespace Velnor::ImageFilter
