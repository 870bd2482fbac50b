#include "ImageFilter/BlobScanner.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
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

/// The neighbours are gathered into the bytes of a word, one byte each (see GatherNeighbours): this is the direction
/// of the neighbour in each byte, from the lowest.
constexpr unsigned kByteDirections[kNumDirections] = {6, 7, 0, 5, 4, 3, 2, 1};

/// The direction of the next step of a trace, by that of the step before and the set neighbours of the pixel reached
/// (bit b for the neighbour in byte b of the gathered word): the first set one from just past the way back on,
/// clockwise, or that first direction if none is set. One look-up, so that a step waits for little more than its
/// pixels.
constexpr auto kNextDirection = [] {
    std::array<std::array<unsigned char, 256>, kNumDirections> table{};
    for (unsigned before = 0; before < kNumDirections; ++before)
        for (unsigned bytes = 0; bytes < table[before].size(); ++bytes)
        {
            unsigned neighbours = 0; // bit d for direction d
            for (unsigned byte = 0; byte < kNumDirections; ++byte)
                neighbours |= (bytes >> byte & 1U) << kByteDirections[byte];
            const unsigned first = (before + kTurnAfterStep) % kNumDirections;
            const unsigned fromFirst = (neighbours | neighbours << kNumDirections) >> first;
            unsigned turn = 0;
            while (turn < kNumDirections && (fromFirst >> turn & 1U) == 0)
                ++turn;
            table[before][bytes] = static_cast<unsigned char>((first + turn) % kNumDirections);
        }
    return table;
}();

std::uint64_t LoadFour(const unsigned char* pixels)
{
    std::uint32_t four = 0;
    std::memcpy(&four, pixels, sizeof(four));
    return four;
}

/// Bit b is set if the neighbour in byte b of kByteDirections is. Each pixel is 0 or 1, and the pixel must not lie on
/// the border. The row above is read from one left of the pixel, the row below from two left, so that neither read
/// leaves the image; the bytes that are not neighbours are masked off. The word's bytes, each 0 or 1, are then packed
/// into the top byte by a product whose partial products never meet (little-endian, as SSE2 platforms are).
/// Looking at all eight is faster than stopping at the first, since the way of a boundary cannot be predicted.
unsigned GatherNeighbours(const unsigned char* pixel, std::ptrdiff_t stride)
{
    constexpr std::uint64_t kFirstThree = 0x010101;
    constexpr std::uint64_t kLastThree = 0x01010100;
    const std::uint64_t bytes = (LoadFour(pixel - stride - 1) & kFirstThree) | std::uint64_t{pixel[-1]} << 24 |
                                (LoadFour(pixel + stride - 2) & kLastThree) << 24 | std::uint64_t{pixel[1]} << 56;
    constexpr std::uint64_t kPackBytes = 0x0102040810204080;
    return static_cast<unsigned>(bytes * kPackBytes >> 56);
}

/// The first column from x on that holds a 1, or `end`; every column holds 0 or 1. Edge images are sparse, so this is
/// where the scan lives. The next 16 columns are looked at in place: on a busy edge image most gaps are short, and a
/// call of the library's search would cost more than the search. Longer gaps go on to it.
int FindOne(const unsigned char* row, int x, int end)
{
    constexpr int kBlockSize = 16;
    if (x + kBlockSize <= end)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const unsigned isClear = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128()));
        constexpr unsigned kAllClear = (1U << kBlockSize) - 1;
        if (isClear != kAllClear)
            return x + __builtin_ctz(~isClear);
        x += kBlockSize;
    }
    const void* const found = x < end ? std::memchr(row + x, 1, end - x) : nullptr;
    return found ? static_cast<int>(static_cast<const unsigned char*>(found) - row) : end;
}

} // namespace

// Every pixel of the copy is written once, so it is not cleared first: a pupil search makes a scanner for each of its
// edge thresholds.
CBlobScanner::CBlobScanner(const GreyImage& image)
    : image_(image.width(), image.height(), vigra::SkipInitialization), visited_(image.size())
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y)
    {
        unsigned char* const row = image_[y];
        if (y == 0 || y == image.height() - 1 || width <= 2)
        {
            std::fill_n(row, width, 0);
            continue;
        }
        row[0] = row[width - 1] = 0;
        std::transform(image[y] + 1, image[y] + width - 1, row + 1, [](unsigned char pixel) { return pixel != 0; });
    }
    SetScanBox(vigra::Rect2D(image.size()));
}

void CBlobScanner::SetScanBox(const vigra::Rect2D& box)
{
    box_ = box & vigra::Rect2D(0, 0, image_.width() - 1, image_.height() - 1);
    position_ = {box_.left(), box_.top()};
}

bool CBlobScanner::FindNextStart()
{
    // The scan keeps its place in locals: the search of each row calls the library, after which members would have
    // to be read again.
    const int right = box_.right();
    const std::ptrdiff_t stride = image_.width();
    int x = position_.x;
    int y = position_.y;
    if (std::exchange(isAtStart_, false))
        x = PassBlob(x, y, true);

    for (; y < box_.bottom(); x = box_.left(), ++y)
    {
        const unsigned char* const row = image_[y];
        const unsigned char* const visitedRow = visited_[y];
        for (x = FindOne(row, x, right); x < right; x = FindOne(row, x, right))
        {
            const unsigned char* const pixel = row + x;
            if ((pixel[1] | pixel[-stride] | pixel[stride]) == 0)
                ++x; // so a thin diagonal line is never traced
            else if (visitedRow[x] != 0)
                x = PassBlob(x, y, false);
            else
            {
                position_ = {x, y};
                isAtStart_ = true;
                return true;
            }
        }
    }
    position_ = {x, y};
    return false;
}

int CBlobScanner::TraceBoundary(Utils::CContour<int>& points, bool allLaps, int maxPoints)
{
    const std::ptrdiff_t stride = image_.width();
    std::array<std::ptrdiff_t, kNumDirections> offsets{};
    for (unsigned direction = 0; direction < kNumDirections; ++direction)
        offsets[direction] = kSteps[direction].y * stride + kSteps[direction].x;
    const unsigned char* const pixels = image_.data();
    unsigned char* const visited = visited_.begin();
    const std::ptrdiff_t start = position_.y * stride + position_.x;
    // The first search begins at direction 0, just past the way back of a step in direction 3.
    constexpr unsigned kBeforeStart = (kNumDirections - kTurnAfterStep) % kNumDirections;
    const unsigned firstDirection = kNextDirection[kBeforeStart][GatherNeighbours(pixels + start, stride)];

    Point point = position_;
    std::ptrdiff_t offset = start;
    unsigned direction = firstDirection;
    int firstLapSize = 0;
    points.Clear();
    points.Append(point);
    for (int count = 2; count <= maxPoints; ++count)
    {
        point = {point.x + kSteps[direction].x, point.y + kSteps[direction].y};
        offset += offsets[direction];
        direction = kNextDirection[direction][GatherNeighbours(pixels + offset, stride)];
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

/// Moves over the run of set pixels from column x of row y, and returns where the scan goes on. If the run ends off
/// the traced boundary it has entered a hole of the blob, and the scan goes on at the boundary's far side.
int CBlobScanner::PassBlob(int x, int y, bool wasTraced) const
{
    const int right = box_.right();
    const unsigned char* const row = image_[y];
    while (x < right && row[x] != 0)
        ++x;
    if (visited_(x - 1, y) != 0)
        return x;
    const int farSide = FindOne(visited_[y], x, right);
    if (farSide >= right)
        return x;
    return wasTraced ? farSide : farSide + 1;
}

} // namespace Velnor::ImageFilter
