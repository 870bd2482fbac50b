#include "ImageFilter/BlobScanner.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Velnor::ImageFilter
{
namespace
{

/// The neighbours of a pixel, clockwise on the screen.
constexpr unsigned kNumDirections = CBlobScanner::kNumDirections;
constexpr Utils::SPoint2D<int> kSteps[kNumDirections] = {{1, -1}, {1, 0},  {1, 1},   {0, 1},
                                                         {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};

/// After a step, the search for the next begins this far round: just past the way back.
constexpr unsigned kTurnAfterStep = 5;

/// Bit d of a pixel's code is set if its neighbour in direction d is; the code of an unset pixel is 0. So is that of a
/// set pixel without set neighbours, which no trace can reach and no scan would start from.
constexpr unsigned char DirectionBit(unsigned direction)
{
    return static_cast<unsigned char>(1U << direction);
}

/// A scan starts only from a pixel with a set neighbour to its right, above or below, so that a thin diagonal line is
/// never traced.
constexpr unsigned char kStartBits = DirectionBit(1) | DirectionBit(3) | DirectionBit(7);

/// Every bit of a byte: the visited pixels hold 1.
constexpr unsigned char kAnyBits = 0xFF;

/// The bits of the neighbours in the columns to the left and to the right.
constexpr unsigned char kLeftBits = DirectionBit(4) | DirectionBit(5) | DirectionBit(6);
constexpr unsigned char kRightBits = DirectionBit(0) | DirectionBit(1) | DirectionBit(2);

/// The direction of the next step of a trace, by that of the step before and the code of the pixel reached: the first
/// set neighbour from just past the way back on, clockwise, or that first direction if none is set.
constexpr auto kNextDirection = [] {
    std::array<std::array<unsigned char, CBlobScanner::kNumCodes>, kNumDirections> table{};
    for (unsigned before = 0; before < kNumDirections; ++before)
        for (unsigned code = 0; code < table[before].size(); ++code)
        {
            const unsigned first = (before + kTurnAfterStep) % kNumDirections;
            const unsigned fromFirst = (code | code << kNumDirections) >> first;
            unsigned turn = 0;
            while (turn < kNumDirections && (fromFirst >> turn & 1U) == 0)
                ++turn;
            table[before][code] = static_cast<unsigned char>((first + turn) % kNumDirections);
        }
    return table;
}();

/// The codes of 16 pixels of a row from those of the rows above and below and its own, the pixels not 0 being set.
/// Each pointer is at the first of the 16 columns, whose left and right neighbours are read too.
__m128i CodeSixteen(const unsigned char* above, const unsigned char* row, const unsigned char* below)
{
    const __m128i zero = _mm_setzero_si128();
    const auto bitIfSet = [&](const unsigned char* pixels, unsigned direction) {
        const __m128i isClear = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), zero);
        return _mm_andnot_si128(isClear, _mm_set1_epi8(static_cast<char>(DirectionBit(direction))));
    };
    const __m128i aboveBits =
        _mm_or_si128(_mm_or_si128(bitIfSet(above + 1, 0), bitIfSet(above - 1, 6)), bitIfSet(above, 7));
    const __m128i belowBits =
        _mm_or_si128(_mm_or_si128(bitIfSet(below + 1, 2), bitIfSet(below - 1, 4)), bitIfSet(below, 3));
    const __m128i sideBits = _mm_or_si128(bitIfSet(row + 1, 1), bitIfSet(row - 1, 5));
    const __m128i isUnset = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), zero);
    return _mm_andnot_si128(isUnset, _mm_or_si128(_mm_or_si128(aboveBits, belowBits), sideBits));
}

/// The same for one pixel.
unsigned char CodeOne(const unsigned char* above, const unsigned char* row, const unsigned char* below)
{
    if (*row == 0)
        return 0;
    unsigned code = 0;
    for (unsigned direction = 0; direction < kNumDirections; ++direction)
    {
        const unsigned char* const line = kSteps[direction].y < 0 ? above : kSteps[direction].y > 0 ? below : row;
        code |= line[kSteps[direction].x] != 0 ? DirectionBit(direction) : 0U;
    }
    return static_cast<unsigned char>(code);
}

/// The first column from x on whose byte shares a bit with `bits`, or `end`. Edge images are sparse, so this is where
/// the scan lives.
int FindAny(const unsigned char* row, int x, int end, unsigned char bits)
{
    constexpr int kBlockSize = 16;
    constexpr unsigned kAllClear = (1U << kBlockSize) - 1;
    const __m128i blockBits = _mm_set1_epi8(static_cast<char>(bits));
    for (; x + kBlockSize <= end; x += kBlockSize)
    {
        const __m128i block = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), blockBits);
        const unsigned isClear = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128()));
        if (isClear != kAllClear)
            return x + __builtin_ctz(~isClear);
    }
    while (x < end && (row[x] & bits) == 0)
        ++x;
    return x;
}

} // namespace

// Every code is written once, so the image is not cleared first: a pupil search makes a scanner for each of its edge
// thresholds.
CBlobScanner::CBlobScanner(const GreyImage& image)
    : codes_(image.width(), image.height(), vigra::SkipInitialization), visited_(image.size())
{
    const int width = image.width();
    const int height = image.height();
    if (width <= 2 || height <= 2)
        std::fill(codes_.begin(), codes_.end(), 0);
    else
    {
        std::fill_n(codes_[0], width, 0);
        std::fill_n(codes_[height - 1], width, 0);
        for (int y = 1; y < height - 1; ++y)
            CodeRow(image, y);
    }
    MakeSteps();
    SetScanBox(vigra::Rect2D(image.size()));
}

/// Row y of the codes, which lies inside the border: the border's pixels count as unset. The first and last rows of
/// the codes, already 0, stand for the border's rows.
void CBlobScanner::CodeRow(const GreyImage& image, int y)
{
    constexpr int kBlockSize = 16;
    const int width = image.width();
    const unsigned char* const above = y == 1 ? codes_[0] : image[y - 1];
    const unsigned char* const row = image[y];
    const unsigned char* const below = y == image.height() - 2 ? codes_[image.height() - 1] : image[y + 1];
    unsigned char* const codes = codes_[y];
    int x = 1;
    for (; x + kBlockSize < width; x += kBlockSize)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + x), CodeSixteen(above + x, row + x, below + x));
    for (; x < width - 1; ++x)
        codes[x] = CodeOne(above + x, row + x, below + x);
    codes[0] = codes[width - 1] = 0;
    codes[1] &= static_cast<unsigned char>(~kLeftBits);
    codes[width - 2] &= static_cast<unsigned char>(~kRightBits);
}

void CBlobScanner::MakeSteps()
{
    const std::ptrdiff_t stride = codes_.width();
    for (unsigned before = 0; before < kNumDirections; ++before)
        for (unsigned code = 0; code < steps_[before].size(); ++code)
        {
            const unsigned direction = kNextDirection[before][code];
            const std::ptrdiff_t offset = kSteps[direction].y * stride + kSteps[direction].x;
            steps_[before][code] = {static_cast<std::int32_t>(offset), direction};
        }
}

void CBlobScanner::SetScanBox(const vigra::Rect2D& box)
{
    box_ = box & vigra::Rect2D(0, 0, codes_.width() - 1, codes_.height() - 1);
    position_ = {box_.left(), box_.top()};
}

bool CBlobScanner::FindNextStart()
{
    // The scan keeps its place in locals, and leaves it in the members when it returns.
    const int right = box_.right();
    int x = position_.x;
    int y = position_.y;
    if (std::exchange(isAtStart_, false))
        x = PassBlob(x, y, true);

    for (; y < box_.bottom(); x = box_.left(), ++y)
    {
        const unsigned char* const row = codes_[y];
        const unsigned char* const visitedRow = visited_[y];
        for (x = FindAny(row, x, right, kStartBits); x < right; x = FindAny(row, x, right, kStartBits))
        {
            if (visitedRow[x] != 0)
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
    const unsigned char* const codes = codes_.data();
    unsigned char* const visited = visited_.begin();
    const std::ptrdiff_t start = position_.y * static_cast<std::ptrdiff_t>(codes_.width()) + position_.x;
    // The first search begins at direction 0, just past the way back of a step in direction 3.
    constexpr unsigned kBeforeStart = (kNumDirections - kTurnAfterStep) % kNumDirections;
    SStep step = steps_[kBeforeStart][codes[start]];
    const unsigned firstDirection = step.direction;

    // A step waits for little more than two look-ups: the code of the pixel reached and the step that follows.
    Point point = position_;
    std::ptrdiff_t offset = start;
    int firstLapSize = 0;
    points.Clear();
    points.Append(point);
    for (int count = 2; count <= maxPoints; ++count)
    {
        point = {point.x + kSteps[step.direction].x, point.y + kSteps[step.direction].y};
        offset += step.offset;
        step = steps_[step.direction][codes[offset]];
        visited[offset] = 1;
        points.Append(point);
        if (offset != start)
            continue;
        if (firstLapSize == 0)
            firstLapSize = count;
        if (!allLaps || step.direction == firstDirection)
            break;
    }
    return firstLapSize;
}

/// Moves over the run of set pixels from column x of row y, and returns where the scan goes on. If the run ends off
/// the traced boundary it has entered a hole of the blob, and the scan goes on at the boundary's far side.
int CBlobScanner::PassBlob(int x, int y, bool wasTraced) const
{
    const int right = box_.right();
    const unsigned char* const row = codes_[y];
    while (x < right && row[x] != 0)
        ++x;
    if (visited_(x - 1, y) != 0)
        return x;
    const int farSide = FindAny(visited_[y], x, right, kAnyBits);
    if (farSide >= right)
        return x;
    return wasTraced ? farSide : farSide + 1;
}

} // namespace Velnor::ImageFilter
