#include "ImageFilter/MedianFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"
#include "Utils/WideRegisters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Not a true median: each result is the previous pixel's result of its row, brought between the two middle ranks of
// its window, the (k)-th and the (k+1)-th smallest value for k = rows * columns / 2; the first pixel of a row gets the
// k-th. Stored templates depend on this, so rows must be walked from left to right.
//
// A window's ranks are found in two steps: its bucket of sixteen grey levels, then its level within the bucket. The
// counts of each column over the window's rows are kept for the buckets and for the levels of each bucket. The window
// carries its buckets' counts along the row. At every pixel, it adds up anew the level counts of its columns in the
// buckets of the two ranks: a load for each column, and no branch that the picture decides, which noise would
// mispredict. Along rows where the ranks seldom leave a bucket, it carries that bucket's level counts instead.

namespace Velnor::ImageFilter
{
namespace
{

/// Sixteen counts of one byte: one for each bucket, or one for each level of a bucket. Each counts the values at or
/// below its bucket or level, so that the counts rise from lane to lane. A byte is exact for at most 255 values.
using Counts = unsigned char __attribute__((vector_size(16)));

constexpr int kNumLanes = 16;
constexpr int kMaxCountedValues = 255;

/// Counts as the heap keeps them, one after the other. Some platforms' operator new aligns to 8 bytes only, while the
/// compiler takes a vector on the heap to be aligned to 16, as its type is: so they are stored as bytes, aligned here,
/// and loaded and stored whole. Aligned, a load can be part of the instruction that uses it.
class CStoredCounts
{
public:
    /// With room after the last counts for a load of two, as the wide walks make.
    explicit CStoredCounts(std::size_t size) : bytes_((size + 1) * sizeof(Counts) + kAlignment - 1)
    {
        void* first = bytes_.data();
        std::size_t space = bytes_.size();
        first_ = static_cast<unsigned char*>(std::align(kAlignment, size * sizeof(Counts), first, space));
    }

    unsigned char* GetData() { return first_; }
    const unsigned char* GetData() const { return first_; }

    void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

    static Counts Load(const unsigned char* counts, std::ptrdiff_t index)
    {
        Counts loaded;
        std::memcpy(&loaded, __builtin_assume_aligned(counts + index * kSize, kAlignment), kSize);
        return loaded;
    }

    static void Add(unsigned char* counts, std::ptrdiff_t index, const Counts& added)
    {
        const Counts sum = Load(counts, index) + added;
        std::memcpy(__builtin_assume_aligned(counts + index * kSize, kAlignment), &sum, kSize);
    }

private:
    static constexpr std::size_t kAlignment = alignof(Counts);
    static constexpr std::ptrdiff_t kSize = sizeof(Counts);

    std::vector<unsigned char> bytes_;
    unsigned char* first_;
};

/// What one value adds to the cumulative counts of a column, and every count in all lanes.
class CLaneTables
{
public:
    CLaneTables()
    {
        for (int step = 0; step < kNumLanes; ++step)
            for (int lane = 0; lane < kNumLanes; ++lane)
                steps_[step][lane] = lane >= step ? 1 : 0;
        for (int count = 0; count <= kMaxCountedValues; ++count)
            broadcasts_[count] = Counts{} + static_cast<unsigned char>(count);
    }

    /// 1 in each lane from the value's bucket on.
    const Counts& GetBucketStep(int value) const { return steps_[value / kNumLanes]; }
    /// 1 in each lane from the value's level on, in the counts of its bucket.
    const Counts& GetLevelStep(int value) const { return steps_[value % kNumLanes]; }
    const Counts& GetBroadcast(int count) const { return broadcasts_[count]; }

private:
    std::array<Counts, kNumLanes> steps_{};
    std::array<Counts, kMaxCountedValues + 1> broadcasts_{};
};

const CLaneTables& GetLaneTables()
{
    static const CLaneTables tables;
    return tables;
}

/// The number of leading lanes whose count is below `limit`; since the counts rise, they are those before the first
/// that reaches it. The last lane must reach it.
int CountLanesBelow(const Counts& counts, const Counts& limit)
{
    const Counts reached = counts >= limit;
#ifdef __SSE2__
    __m128i bits;
    std::memcpy(&bits, &reached, sizeof(bits));
    return __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(bits)));
#else
    // A lane that reached it holds 0xFF: a byte of 1 each, added up by the multiplication in the top byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    std::uint64_t halves[2];
    std::memcpy(halves, &reached, sizeof(halves));
    return kNumLanes - static_cast<int>((((halves[0] & kOnes) + (halves[1] & kOnes)) * kOnes) >> 56);
#endif
}

/// For columns of padded rows, the counts of the values in the rows of the window about one row of the image. Only the
/// columns of the spans given are counted, until all are.
class CColumnCounts
{
public:
    /// For the window whose first row is padded row y.
    CColumnCounts(const GreyImage& padded, int windowHeight, int y, std::vector<SPixelSelection::SSpan> counted)
        : padded_(padded), windowHeight_(windowHeight), width_(padded.width()), counted_(std::move(counted)),
          buckets_(width_), levels_(static_cast<std::size_t>(kNumLanes) * width_)
    {
        CountRows(y);
    }

    bool CountsAllColumns() const
    {
        return counted_.size() == 1 && counted_[0].first == 0 && counted_[0].end == width_;
    }

    /// Counts all columns from the window whose first row is padded row y on.
    void CountAllColumns(int y)
    {
        counted_ = {{0, width_}};
        buckets_.Clear();
        levels_.Clear();
        CountRows(y);
    }

    /// From the window whose first row is padded row y to the next.
    void MoveDown(int y)
    {
        // The counts are stored as bytes, which may alias anything: all else that the loop reads is held in locals,
        // or the compiler would load it again after every store.
        const unsigned char* const leaving = padded_[y];
        const unsigned char* const entering = padded_[y + windowHeight_];
        unsigned char* const buckets = buckets_.GetData();
        unsigned char* const levels = levels_.GetData();
        const auto& tables = GetLaneTables();
        // A value that leaves and enters again changes nothing, yet a test for it would cost more on noise than it
        // saves. When both lie in one bucket, the second update of its levels reads the first.
        for (const auto [first, end] : counted_)
            for (int column = first; column < end; ++column)
            {
                const int out = leaving[column];
                const int in = entering[column];
                unsigned char* const columnLevels = levels + static_cast<std::ptrdiff_t>(column) * kLevelsSize;
                CStoredCounts::Add(buckets, column, tables.GetBucketStep(in) - tables.GetBucketStep(out));
                CStoredCounts::Add(columnLevels, out / kNumLanes, -tables.GetLevelStep(out));
                CStoredCounts::Add(columnLevels, in / kNumLanes, tables.GetLevelStep(in));
            }
    }

    /// The bucket counts of each column.
    const unsigned char* GetBuckets() const { return buckets_.GetData(); }

    /// The level counts of each column, bucket by bucket; those of column c start at c * 16.
    const unsigned char* GetLevels() const { return levels_.GetData(); }

private:
    /// The bytes of the level counts of one column.
    static constexpr std::ptrdiff_t kLevelsSize = kNumLanes * sizeof(Counts);

    void CountRows(int y)
    {
        unsigned char* const buckets = buckets_.GetData();
        unsigned char* const levels = levels_.GetData();
        const auto& tables = GetLaneTables();
        for (int row = y; row < y + windowHeight_; ++row)
        {
            const unsigned char* const values = padded_[row];
            for (const auto [first, end] : counted_)
                for (int column = first; column < end; ++column)
                {
                    const int value = values[column];
                    CStoredCounts::Add(buckets, column, tables.GetBucketStep(value));
                    CStoredCounts::Add(levels + static_cast<std::ptrdiff_t>(column) * kLevelsSize, value / kNumLanes,
                                       tables.GetLevelStep(value));
                }
        }
    }

    const GreyImage& padded_;
    int windowHeight_;
    int width_;
    std::vector<SPixelSelection::SSpan> counted_;
    CStoredCounts buckets_;
    CStoredCounts levels_; ///< column by column, each of all buckets
};

/// How often, along a row, the two middle ranks of a window do not both lie in the bucket of the last window's lower
/// rank. Where that is seldom, the level counts of that bucket are best carried from window to window: a window whose
/// ranks both lie in it costs two loads, and the test for it is as a rule predicted right. On noise, where it happens
/// at nearly every pixel, the test would be mispredicted as often: there, the level counts of both ranks' buckets are
/// summed anew at every window, without a test. A row decides for the next, as rows change little from one to the
/// next.
class CBucketMoves
{
public:
    bool Carries() const { return carries_; }

    void Add(int numWindows, int numMoves)
    {
        numWindows_ += numWindows;
        numMoves_ += numMoves;
    }

    void StartRow()
    {
        carries_ = numMoves_ * kMinWindowsPerMove < numWindows_;
        numWindows_ = 0;
        numMoves_ = 0;
    }

private:
    /// Carrying pays where fewer windows than one in so many move: a mispredicted test costs more than a few sums.
    static constexpr int kMinWindowsPerMove = 4;

    bool carries_ = false;
    int numWindows_ = 0;
    int numMoves_ = 0;
};

#if VELNOR_HAS_AVX2_FORMS
/// The level counts of two neighbouring buckets over the window's columns, from those of the first column's lower
/// bucket on: one load for both. The counts of a column's last bucket are followed by those of the next column, or by
/// the room after the last column, which are not used.
template <int kWidth>
VELNOR_AVX2 std::pair<Counts, Counts> SumBucketPair(const unsigned char* first, int width)
{
    constexpr std::ptrdiff_t kColumnSize = kNumLanes * sizeof(Counts);
    const int numColumns = kWidth != 0 ? kWidth : width;
    // A padded window is odd in width: its first column, then pairs. (A lambda would not take this function's target.)
    __m256i sums = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
    for (std::ptrdiff_t column = 1; column < numColumns; column += 2)
        sums = _mm256_add_epi8(
            sums,
            _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + column * kColumnSize)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + (column + 1) * kColumnSize))));
    std::pair<Counts, Counts> pair;
    const __m128i lower = _mm256_castsi256_si128(sums);
    const __m128i upper = _mm256_extracti128_si256(sums, 1);
    std::memcpy(&pair.first, &lower, sizeof(lower));
    std::memcpy(&pair.second, &upper, sizeof(upper));
    return pair;
}
#endif

/// The two middle ranks of the windows along one row, window by window from the left. The window's width is kWidth, if
/// it is not 0, so that the sums over its columns are unrolled when compiled. The level counts of the lower rank's
/// bucket are carried from window to window if kCarries. With kWide, the level counts of two buckets are summed at
/// once, in the registers of AVX2.
template <int kWidth, bool kCarries, bool kWide>
class CMiddleRanks
{
public:
    /// For the window whose first column is x.
    CMiddleRanks(const CColumnCounts& columns, int windowWidth, int rank, int x)
        : tables_(GetLaneTables()), buckets_(columns.GetBuckets()), levels_(columns.GetLevels()),
          windowWidth_(windowWidth), rank_(rank), x_(x), lowLimit_(tables_.GetBroadcast(rank)),
          highLimit_(tables_.GetBroadcast(rank + 1))
    {
        for (int column = x; column < x + GetWidth(); ++column)
            windowBuckets_ += CStoredCounts::Load(buckets_, column);
    }

    /// Moves to the window whose first column is x, one to the right of the last.
    void MoveRight(int x)
    {
        x_ = x;
        windowBuckets_ += CStoredCounts::Load(buckets_, x + GetWidth() - 1) - CStoredCounts::Load(buckets_, x - 1);
        if (kCarries)
        {
            const unsigned char* const held = levels_ + static_cast<std::ptrdiff_t>(heldBucket_) * kSize;
            heldLevels_ += CStoredCounts::Load(held, static_cast<std::ptrdiff_t>(x + GetWidth() - 1) * kNumLanes) -
                           CStoredCounts::Load(held, static_cast<std::ptrdiff_t>(x - 1) * kNumLanes);
        }
    }

    /// The levels of the values of ranks k and k + 1, counted from 1, for k the rank given.
    std::pair<int, int> Find()
    {
        const int lowBucket = CountLanesBelow(windowBuckets_, lowLimit_);
        const int highBucket = CountLanesBelow(windowBuckets_, highLimit_);
        const bool moved = (lowBucket != heldBucket_) | (highBucket != heldBucket_);
        numMoves_ += static_cast<int>(moved);

        Counts lowLevels;
        Counts highLevels;
        if (kCarries && !moved)
            lowLevels = highLevels = heldLevels_;
        else
            SumLevels(lowBucket, highBucket, lowLevels, highLevels);
        heldBucket_ = lowBucket;
        if (kCarries)
            heldLevels_ = lowLevels;

        // The number of values in the buckets before each bucket.
        std::array<unsigned char, kNumLanes + 1> before{};
        std::memcpy(&before[1], &windowBuckets_, sizeof(windowBuckets_));
        return {lowBucket * kNumLanes + CountLanesBelow(lowLevels, tables_.GetBroadcast(rank_ - before[lowBucket])),
                highBucket * kNumLanes +
                    CountLanesBelow(highLevels, tables_.GetBroadcast(rank_ + 1 - before[highBucket]))};
    }

    int GetNumMoves() const { return numMoves_; }

private:
    static constexpr std::ptrdiff_t kSize = sizeof(Counts);

    int GetWidth() const { return kWidth != 0 ? kWidth : windowWidth_; }

    /// Both buckets are summed, though they are as a rule the same: a test would be mispredicted on noise. The wide
    /// sums take the lower bucket and the next one at once, and the higher lies in one of them unless an empty bucket
    /// lies between the two middle ranks.
    void SumLevels(int lowBucket, int highBucket, Counts& lowLevels, Counts& highLevels) const
    {
        const unsigned char* const low = levels_ + static_cast<std::ptrdiff_t>(x_ * kNumLanes + lowBucket) * kSize;
        const std::ptrdiff_t toHigh = highBucket - lowBucket;
#if VELNOR_HAS_AVX2_FORMS
        if (kWide && toHigh <= 1)
        {
            const auto [lower, upper] = SumBucketPair<kWidth>(low, windowWidth_);
            const Counts isNext = Counts{} - static_cast<unsigned char>(toHigh); // all ones if the higher is next
            lowLevels = lower;
            highLevels = (upper & isNext) | (lower & ~isNext);
            return;
        }
#endif
        // A padded window is odd in width: its first column, then pairs.
        lowLevels = CStoredCounts::Load(low, 0);
        highLevels = CStoredCounts::Load(low, toHigh);
        for (std::ptrdiff_t column = kNumLanes; column < GetWidth() * kNumLanes; column += 2 * kNumLanes)
        {
            lowLevels += CStoredCounts::Load(low, column) + CStoredCounts::Load(low, column + kNumLanes);
            highLevels +=
                CStoredCounts::Load(low, column + toHigh) + CStoredCounts::Load(low, column + toHigh + kNumLanes);
        }
    }

    const CLaneTables& tables_;
    const unsigned char* buckets_;
    const unsigned char* levels_;
    int windowWidth_;
    int rank_;
    int x_;
    Counts lowLimit_;
    Counts highLimit_;
    Counts windowBuckets_{};
    int heldBucket_ = -1; ///< none before the first window
    Counts heldLevels_{};
    int numMoves_ = 0;
};

/// A span of a row that starts inside it is walked from so many columns before it, the fewest first, where the previous
/// result may have had any level. The levels that it allows come to one wherever the two middle ranks of a window are
/// equal, or all the levels allowed lie below the lower rank or above the higher; where they have not by the span, the
/// walk starts further before it, and at last at the row's start. Only the columns of the longest walk are counted.
constexpr std::array kColumnsToSettle{3, 16};

/// The column of the first window of the walk to a span from so many columns before it, if it does not start at the
/// row's start.
int GetStartOfWalk(const SPixelSelection::SSpan& span, int columnsToSettle = kColumnsToSettle.back())
{
    return span.first > columnsToSettle ? span.first - columnsToSettle : 0;
}

/// Where the walk along a row has come to: the results are known before column `end`, and the last is `level`. At the
/// start of a row, the first pixel takes the lower rank, as though the previous result were 0.
struct SWalk
{
    int end = 0;
    int level = 0;
};

/// Walks the windows of a row from the one whose first column is `start`, where the previous result lies between
/// `lowest` and `highest`, and writes the results in the span. Where the walk has come to after the span, or nothing if
/// the levels allowed have not come to one by the span.
template <int kWidth, bool kCarries, bool kWide = false>
std::optional<SWalk> WalkRow(unsigned char* row, const CColumnCounts& columns, int windowWidth, int rank,
                             SPixelSelection::SSpan span, int start, int lowest, int highest, CBucketMoves& moves)
{
    const auto [first, end] = span; // not read again through the row's bytes
    CMiddleRanks<kWidth, kCarries, kWide> ranks(columns, windowWidth, rank, start);
    int level = lowest;
    for (int x = start; x < first; ++x)
    {
        if (x > start)
            ranks.MoveRight(x);
        const auto [low, high] = ranks.Find();
        level = std::clamp(level, low, high);
        highest = std::clamp(highest, low, high);
    }
    if (level != highest)
    {
        moves.Add(first - start, ranks.GetNumMoves());
        return std::nullopt;
    }
    for (int x = first; x < end; ++x)
    {
        if (x > start)
            ranks.MoveRight(x);
        const auto [low, high] = ranks.Find();
        level = std::clamp(level, low, high);
        row[x] = static_cast<unsigned char>(level);
    }
    moves.Add(end - start, ranks.GetNumMoves());
    return SWalk{end, level};
}

#if VELNOR_HAS_AVX2_FORMS
/// The same walk, compiled with all that it calls for AVX2, and summing the level counts of two buckets at once.
template <int kWidth, bool kCarries>
VELNOR_WITH_AVX2 std::optional<SWalk> WalkRowWide(unsigned char* row, const CColumnCounts& columns, int windowWidth,
                                                  int rank, SPixelSelection::SSpan span, int start, int lowest,
                                                  int highest, CBucketMoves& moves)
{
    return WalkRow<kWidth, kCarries, true>(row, columns, windowWidth, rank, span, start, lowest, highest, moves);
}
#endif

/// The walk of one row, by whether it carries a bucket's level counts and whether it takes the registers of AVX2.
template <int kWidth>
auto GetWalkRow(bool carries, bool wide)
{
#if VELNOR_HAS_AVX2_FORMS
    if (wide)
        return carries ? WalkRowWide<kWidth, true> : WalkRowWide<kWidth, false>;
#else
    static_cast<void>(wide);
#endif
    return carries ? WalkRow<kWidth, true> : WalkRow<kWidth, false>;
}

/// The results of the spans of one row of the image, whose window's first row is padded row y. Each depends on the
/// previous one, yet as a rule only the few columns before a span decide its first.
template <int kWidth>
void FilterSpans(unsigned char* row, CColumnCounts& columns, int windowWidth, int rank,
                 const std::vector<SPixelSelection::SSpan>& spans, int y, CBucketMoves& moves, bool wide)
{
    constexpr int kAnyLevel = std::numeric_limits<unsigned char>::max();
    const auto walkRow = GetWalkRow<kWidth>(moves.Carries(), wide);
    SWalk walk;
    for (const auto& span : spans)
    {
        std::optional<SWalk> next;
        for (const int columnsToSettle : kColumnsToSettle)
            if (const int start = GetStartOfWalk(span, columnsToSettle); !next && start > walk.end)
                next = walkRow(row, columns, windowWidth, rank, span, start, 0, kAnyLevel, moves);
        if (!next)
        {
            // The columns between the spans are needed, in this row and as a rule in the next ones too.
            if (walk.end < GetStartOfWalk(span) && !columns.CountsAllColumns())
                columns.CountAllColumns(y);
            next = walkRow(row, columns, windowWidth, rank, span, walk.end, walk.level, walk.level, moves);
        }
        walk = *next;
    }
}

/// The same, for a window of the width given. The widths that the segmentation uses are compiled each on its own, so
/// that the sums over a window's columns are unrolled.
auto GetFilterSpans(int windowWidth)
{
    switch (windowWidth)
    {
    case 5:
        return FilterSpans<5>;
    case 7:
        return FilterSpans<7>;
    case 9:
        return FilterSpans<9>;
    case 13:
        return FilterSpans<13>;
    default:
        return FilterSpans<0>;
    }
}

/// The padded columns whose counts the walks of the spans read, in ascending spans.
std::vector<SPixelSelection::SSpan> GetCountedColumns(const std::vector<SPixelSelection::SSpan>& spans, int windowWidth)
{
    std::vector<SPixelSelection::SSpan> counted;
    for (const auto& span : spans)
    {
        const SPixelSelection::SSpan columns{GetStartOfWalk(span), span.end + windowWidth - 1};
        if (!counted.empty() && columns.first <= counted.back().end)
            counted.back().end = std::max(counted.back().end, columns.end);
        else
            counted.push_back(columns);
    }
    return counted;
}

/// The same with a running histogram of 256 levels, for windows too large for counts of a byte.
void FilterRowOfLargeWindow(unsigned char* destination, int width, const unsigned char* top, std::ptrdiff_t stride,
                            vigra::Size2D window, int rank)
{
    std::array<int, 256> counts{};
    for (int row = 0; row < window.y; ++row)
        for (int column = 0; column < window.x; ++column)
            ++counts[top[row * stride + column]];

    int level = 0;
    int numBelow = 0;
    for (int x = 0; x < width; ++x)
    {
        for (int row = 0; x > 0 && row < window.y; ++row)
        {
            const int leaving = top[row * stride + x - 1];
            const int entering = top[row * stride + x - 1 + window.x];
            --counts[leaving];
            ++counts[entering];
            numBelow += static_cast<int>(entering < level) - static_cast<int>(leaving < level);
        }
        while (numBelow + counts[level] < rank)
            numBelow += counts[level++];
        while (numBelow > rank)
            numBelow -= counts[--level];
        destination[x] = static_cast<unsigned char>(level);
    }
}

/// Sets the pixels of an image that the selection leaves out to 0, those of its spans' parts inside the image alone.
void ClearUnselected(GreyImage& image, const SPixelSelection& selection)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y)
    {
        unsigned char* const row = image[y];
        int x = 0; // the pixels before it are done
        if (y >= selection.firstRow && y < selection.endRow)
            for (const auto& span : selection.columns)
            {
                const int first = std::clamp(span.first, x, width);
                std::fill(row + x, row + first, 0);
                x = std::clamp(span.end, first, width);
            }
        std::fill(row + x, row + width, 0);
    }
}

} // namespace

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source) const
{
    // The filter writes every pixel.
    destination.resize(source.width(), source.height(), vigra::SkipInitialization);
    Filter(source.data(), source.width(), source.height(), destination.begin(), rows_, columns_);
}

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection) const
{
    Apply(destination, source, selection, Utils::HasAvx2());
}

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection,
                          bool wide) const
{
    // Each pixel is written once: the selected ones by the filter, the others here.
    destination.resize(source.width(), source.height(), vigra::SkipInitialization);
    ClearUnselected(destination, selection);
    FilterRows(source.data(), source.width(), source.height(), destination.begin(), {rows_, columns_}, selection, wide);
}

void CMedianFilter::Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                           int columns)
{
    FilterRows(source, width, height, destination, {rows, columns}, {0, height, {{0, width}}}, Utils::HasAvx2());
}

void CMedianFilter::FilterRows(const unsigned char* source, int width, int height, unsigned char* destination,
                               const SWindow& window, const SPixelSelection& selection, bool wide)
{
    const int firstRow = std::clamp(selection.firstRow, 0, height);
    const int endRow = std::clamp(selection.endRow, 0, height);
    // Row y - firstRow of the padded rows is the first of the window about image row y.
    const auto padded = PadRows({source, width, height}, window, firstRow, endRow);
    const vigra::Size2D paddedWindow(padded.size().x - width + 1, padded.size().y - (endRow - firstRow) + 1);
    const int rank = window.rows * window.columns / 2;
    std::vector<SPixelSelection::SSpan> spans;
    for (const auto& span : selection.columns)
        if (const int first = std::max(span.first, 0), end = std::min(span.end, width); first < end)
            spans.push_back({first, end});

    destination += static_cast<std::ptrdiff_t>(firstRow) * width;
    if (paddedWindow.area() > kMaxCountedValues)
    {
        std::vector<unsigned char> row(width);
        for (int y = firstRow; y < endRow; ++y, destination += width)
        {
            FilterRowOfLargeWindow(row.data(), width, padded[y - firstRow], padded.width(), paddedWindow, rank);
            for (const auto& span : spans)
                std::copy(row.begin() + span.first, row.begin() + span.end, destination + span.first);
        }
        return;
    }
    if (firstRow >= endRow)
        return;
    const auto filterSpans = GetFilterSpans(paddedWindow.x);
    CBucketMoves moves;
    CColumnCounts counts(padded, paddedWindow.y, 0, GetCountedColumns(spans, paddedWindow.x));
    for (int y = 0; y < endRow - firstRow; ++y, destination += width)
    {
        if (y > 0)
            counts.MoveDown(y - 1);
        moves.StartRow();
        filterSpans(destination, counts, paddedWindow.x, rank, spans, y, moves, wide);
    }
}

GreyImage CMedianFilter::PadRows(const GreyView& image, const SWindow& window, int firstRow, int endRow)
{
    return PadForWindow(image, window.columns / 2, window.rows / 2, firstRow, endRow);
}

} // namespace Velnor::ImageFilter
