#include "ImageFilter/BlobScanner.h"

#include <array>
#include <cstring>
#include <utility>

namespace Velnor::ImageFilter
{
namespace
{

/// The neighbours of a pixel, clockwise on the screen.
constexpr unsigned kNumDirections = 8;
constexpr Utils::SPoint2D<int> kSteps[kNumDirections] = {{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                                         {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};

/// After a step, the search for the next begins this far round: just past the way back.
constexpr unsigned kTurnAfterStep = 5;

/// The index of the lowest set bit of a byte.
constexpr auto kLowestBit = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t byte = 2; byte < table.size(); byte += 2)
        table[byte] = static_cast<unsigned char>(table[byte / 2] + 1);
    return table;
}();

/// The first direction from this one on that leads to a set pixel. Looking at all eight is faster than stopping at the
/// first, since the way of a boundary cannot be predicted.
unsigned FindSetNeighbour(const unsigned char* pixel, std::ptrdiff_t stride, unsigned firstDirection)
{
    unsigned neighbours = 0;
    for (unsigned direction = 0; direction < kNumDirections; ++direction)
        neighbours += unsigned{pixel[kSteps[direction].y * stride + kSteps[direction].x]} << direction;
    const unsigned twiceRound = neighbours | (neighbours << kNumDirections);
    return (firstDirection + kLowestBit[(twiceRound >> firstDirection) & 0xFF]) % kNumDirections;
}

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

bool CBlobScanner::FindNextStart()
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
        else if ((image_(x + 1, y) | image_(x, y - 1) | image_(x, y + 1)) == 0)
            ++x; // so a thin diagonal line is never traced
        else if (visited_(x, y) != 0)
            PassBlob(false);
        else
        {
            isAtStart_ = true;
            return true;
        }
    }
    return false;
}

int CBlobScanner::TraceBoundary(Utils::CContour<int>& points, bool allLaps, int maxPoints)
{
    const std::ptrdiff_t stride = image_.width();
    const unsigned char* const pixels = image_.data();
    unsigned char* const visited = visited_.begin();
    const std::ptrdiff_t start = position_.y * stride + position_.x;
    const unsigned firstDirection = FindSetNeighbour(pixels + start, stride, 0);

    Point point = position_;
    unsigned direction = firstDirection;
    int firstLapSize = 0;
    points.Clear();
    points.Append(point);
    for (int count = 2; count <= maxPoints; ++count)
    {
        point = {point.x + kSteps[direction].x, point.y + kSteps[direction].y};
        const std::ptrdiff_t offset = point.y * stride + point.x;
        direction = FindSetNeighbour(pixels + offset, stride, (direction + kTurnAfterStep) % kNumDirections);
        visited[offset] = 1;
        points.Append(point);
        if (offset != start)
            continue;
        if (firstLapSize == 0)
            firstLapSize = count;
        if (!allLaps || direction == firstDirection)
            break;
    }
    return firstLapSize;
}

/// Moves over the run of set pixels. If the run ends off the traced boundary it has entered a hole of the blob, and
/// the scan goes on at the boundary's far side.
void CBlobScanner::PassBlob(bool wasTraced)
{
    int& x = position_.x;
    const int y = position_.y;
    while (x < box_.right() && image_(x, y) != 0)
        ++x;
    if (visited_(x - 1, y) != 0)
        return;
    const int farSide = FindOne(visited_[y], x, box_.right());
    if (farSide < box_.right())
        x = wasTraced ? farSide : farSide + 1;
}

} // namespace Velnor::ImageFilter
