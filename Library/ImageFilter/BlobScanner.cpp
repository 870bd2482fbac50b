#include "ImageFilter/BlobScanner.h"

#include <cstring>
#include <utility>

namespace Velnor::ImageFilter
{
namespace
{

/// The first column from x on that holds a 1, or `end`. Edge images are sparse, so this is where the scan lives.
int FindOne(const unsigned char* row, int x, int end)
{
    const void* const found = x < end ? std::memchr(row + x, 1, end - x) : nullptr;
    return found ? static_cast<int>(static_cast<const unsigned char*>(found) - row) : end;
}

} // namespace

CBlobScanner::CBlobScanner(const GreyImage& image) : image_(image.size()), visited_(image.size())
{
    for (int y = 1; y < image.height() - 1 && image.width() > 2; ++y)
        std::transform(image[y] + 1, image[y] + image.width() - 1, image_[y] + 1,
                       [](unsigned char pixel) { return pixel != 0; });
    SetScanBox(vigra::Rect2D(image.size()));
}

void CBlobScanner::SetScanBox(const vigra::Rect2D& box)
{
    box_ = box & vigra::Rect2D(0, 0, image_.width() - 1, image_.height() - 1);
    position_ = {box_.left(), box_.top()};
}

std::optional<CBlobScanner::Point> CBlobScanner::FindNextStart()
{
    if (std::exchange(isAtStart_, false))
        PassBlob(true);

    int& x = position_.x;
    int& y = position_.y;
    while (y < box_.bottom())
    {
        x = FindOne(image_[y], x, box_.right());
        if (x >= box_.right())
            position_ = {box_.left(), y + 1};
        else if (!IsSet({x + 1, y}) && !IsSet({x, y - 1}) && !IsSet({x, y + 1}))
            ++x; // so a thin diagonal line is never traced
        else if (visited_(x, y) != 0)
            PassBlob(false);
        else
        {
            isAtStart_ = true;
            return position_;
        }
    }
    return std::nullopt;
}

/// Moves over the run of set pixels. If the run ends off the traced boundary it has entered a hole of the blob, and
/// the scan goes on at the boundary's far side.
void CBlobScanner::PassBlob(bool wasTraced)
{
    int& x = position_.x;
    const int y = position_.y;
    while (x < box_.right() && IsSet({x, y}))
        ++x;
    if (visited_(x - 1, y) != 0)
        return;
    const int farSide = FindOne(visited_[y], x, box_.right());
    if (farSide < box_.right())
        x = wasTraced ? farSide : farSide + 1;
}

} // namespace Velnor::ImageFilter
