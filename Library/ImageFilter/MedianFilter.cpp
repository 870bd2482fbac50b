#include "ImageFilter/MedianFilter.h"

#include "ImageFilter/ImageExtensionFilter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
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
// counts of each column over the window's rows are kept for the buckets and for the levels of each bucket, and
// the window adds them up, sliding along the row; the levels of a bucket only when that bucket is asked for.

namespace Velnor::ImageFilter
{
namespace
{

/// Sixteen counts of one byte: one for each bucket, or one for each level of a bucket. Each counts the values at or
/// below its bucket or level, so that the counts rise from lane to lane. A byte is exact for at most 255 values.
using Counts = unsigned char __attribute__((vector_size(16)));

constexpr int kNumLanes = 16;
constexpr int kMaxCountedValues = 255;

/// Counts as the heap keeps them. Some platforms' operator new aligns to 8 bytes only, while the compiler takes a
/// vector on the heap to be aligned to 16, as its type is: so they are stored as bytes, and loaded and stored whole.
struct SStoredCounts
{
    Counts Get() const
    {
        Counts counts;
        std::memcpy(&counts, lanes.data(), sizeof(counts));
        return counts;
    }

    void Set(const Counts& counts) { std::memcpy(lanes.data(), &counts, sizeof(counts)); }

    std::array<unsigned char, kNumLanes> lanes{};
};

/// What one value adds to cumulative counts: 1 in each lane from its own on. Also every count in all lanes.
class CLaneTables
{
public:
    CLaneTables()
    {
        for (int first = 0; first <= kNumLanes; ++first)
            for (int lane = 0; lane < kNumLanes; ++lane)
                steps_[first][lane] = lane >= first ? 1 : 0;
        for (int count = 0; count <= kMaxCountedValues; ++count)
            broadcasts_[count] = Counts{} + static_cast<unsigned char>(count);
    }

    const Counts& GetStep(int firstLane) const { return steps_[firstLane]; }
    const Counts& GetBroadcast(int count) const { return broadcasts_[count]; }

private:
    std::array<Counts, kNumLanes + 1> steps_{};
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
    const Counts below = counts < limit;
#ifdef __SSE2__
    __m128i bits;
    std::memcpy(&bits, &below, sizeof(bits));
    return __builtin_ctz(~static_cast<unsigned>(_mm_movemask_epi8(bits)));
#else
    // A lane below holds 0xFF: a byte of 1 each, added up by the multiplication in the top byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    std::uint64_t halves[2];
    std::memcpy(halves, &below, sizeof(halves));
    return static_cast<int>((((halves[0] & kOnes) + (halves[1] & kOnes)) * kOnes) >> 56);
#endif
}

/// For columns of a padded image, the counts of the values in the rows of the window about one row of the image. Only
/// the columns of the spans given are counted, until all are.
class CColumnCounts
{
public:
    /// About image row y.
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

    /// Counts all columns from the window about image row y on.
    void CountAllColumns(int y)
    {
        counted_ = {{0, width_}};
        std::fill(buckets_.begin(), buckets_.end(), SStoredCounts{});
        std::fill(levels_.begin(), levels_.end(), SStoredCounts{});
        CountRows(y);
    }

    /// From the window about image row y to that about row y + 1.
    void MoveDown(int y)
    {
        // The counts are stored as bytes, which may alias anything: all else that the loop reads is held in locals,
        // or the compiler would load it again after every store.
        const unsigned char* const leaving = padded_[y];
        const unsigned char* const entering = padded_[y + windowHeight_];
        SStoredCounts* const buckets = buckets_.data();
        SStoredCounts* const levels = levels_.data();
        const std::size_t width = width_;
        const auto& tables = GetLaneTables();
        for (const auto [first, end] : counted_)
            for (int column = first; column < end; ++column)
                if (const int out = leaving[column], in = entering[column]; out != in)
                {
                    auto& bucketCounts = buckets[column];
                    bucketCounts.Set(bucketCounts.Get() + tables.GetStep(in / kNumLanes) -
                                     tables.GetStep(out / kNumLanes));
                    auto& outLevels = levels[out / kNumLanes * width + column];
                    outLevels.Set(outLevels.Get() - tables.GetStep(out % kNumLanes));
                    auto& inLevels = levels[in / kNumLanes * width + column];
                    inLevels.Set(inLevels.Get() + tables.GetStep(in % kNumLanes));
                }
    }

    Counts GetBuckets(int column) const { return buckets_[column].Get(); }
    const SStoredCounts* GetLevelsOfBucket(int bucket) const
    {
        return &levels_[static_cast<std::size_t>(bucket) * width_];
    }

private:
    void Add(int column, int value)
    {
        const auto& tables = GetLaneTables();
        auto& buckets = buckets_[column];
        auto& levels = GetLevels(column, value);
        buckets.Set(buckets.Get() + tables.GetStep(value / kNumLanes));
        levels.Set(levels.Get() + tables.GetStep(value % kNumLanes));
    }

    SStoredCounts& GetLevels(int column, int value)
    {
        return levels_[static_cast<std::size_t>(value / kNumLanes) * width_ + column];
    }

    void CountRows(int y)
    {
        for (int row = y; row < y + windowHeight_; ++row)
            for (const auto [first, end] : counted_)
                for (int column = first; column < end; ++column)
                    Add(column, padded_(column, row));
    }

    const GreyImage& padded_;
    int windowHeight_;
    int width_;
    std::vector<SPixelSelection::SSpan> counted_;
    std::vector<SStoredCounts> buckets_;
    std::vector<SStoredCounts> levels_; ///< bucket by bucket, each across all columns
};

/// The two middle ranks of the windows along one row, window by window from the left. The level counts of the bucket
/// of the lower rank are carried along; those of other buckets are summed anew, or brought up to date, when asked for.
class CMiddleRanks
{
public:
    /// For the window whose first column is x.
    CMiddleRanks(const CColumnCounts& columns, int windowWidth, int rank, int x)
        : columns_(columns), windowWidth_(windowWidth), rank_(rank), x_(x)
    {
        for (int column = x; column < x + windowWidth; ++column)
            buckets_ += columns.GetBuckets(column);
        sumColumns_.fill(kNeverSummed);
        heldLevels_ = GetLevels(heldBucket_);
    }

    /// Moves to the window whose first column is x, one to the right of the last.
    void MoveRight(int x)
    {
        x_ = x;
        buckets_ += columns_.GetBuckets(x + windowWidth_ - 1) - columns_.GetBuckets(x - 1);
        const SStoredCounts* levels = columns_.GetLevelsOfBucket(heldBucket_);
        heldLevels_ += levels[x + windowWidth_ - 1].Get() - levels[x - 1].Get();
    }

    /// The levels of the values of ranks k and k + 1, counted from 1, for k the rank given.
    std::pair<int, int> Find()
    {
        const auto& tables = GetLaneTables();
        const int lowBucket = CountLanesBelow(buckets_, tables.GetBroadcast(rank_));
        if (lowBucket != heldBucket_)
            Hold(lowBucket);
        const int below = lowBucket > 0 ? buckets_[lowBucket - 1] : 0;
        const int low = lowBucket * kNumLanes + CountLanesBelow(heldLevels_, tables.GetBroadcast(rank_ - below));

        const int highBucket = CountLanesBelow(buckets_, tables.GetBroadcast(rank_ + 1));
        if (highBucket == lowBucket)
            return {low, lowBucket * kNumLanes + CountLanesBelow(heldLevels_, tables.GetBroadcast(rank_ + 1 - below))};
        // Exactly k values lie in the lower buckets: the (k + 1)-th is the smallest of the higher one.
        return {low, highBucket * kNumLanes + CountLanesBelow(GetLevels(highBucket), tables.GetBroadcast(1))};
    }

private:
    /// Far enough to the left that a bucket's sum is made anew.
    static constexpr int kNeverSummed = std::numeric_limits<int>::min() / 2;

    void Hold(int bucket)
    {
        sums_[heldBucket_] = heldLevels_;
        sumColumns_[heldBucket_] = x_;
        heldBucket_ = bucket;
        heldLevels_ = GetLevels(bucket);
    }

    /// Those of a bucket that is not held, for the window at x_.
    const Counts& GetLevels(int bucket)
    {
        // Summed in locals, since a store of bytes may alias the members.
        const SStoredCounts* const levels = columns_.GetLevelsOfBucket(bucket);
        const int x = x_;
        const int windowWidth = windowWidth_;
        const int summedAt = sumColumns_[bucket];
        Counts sum{};
        if (x - summedAt <= windowWidth / 2)
        {
            sum = sums_[bucket];
            for (int first = summedAt + 1; first <= x; ++first)
                sum += levels[first + windowWidth - 1].Get() - levels[first - 1].Get();
        }
        else
            for (int column = x; column < x + windowWidth; ++column)
                sum += levels[column].Get();
        sumColumns_[bucket] = x;
        sums_[bucket] = sum;
        return sums_[bucket];
    }

    const CColumnCounts& columns_;
    int windowWidth_;
    int rank_;
    int x_;
    Counts buckets_{};
    int heldBucket_ = 0;
    Counts heldLevels_{};
    std::array<Counts, kNumLanes> sums_{};
    std::array<int, kNumLanes> sumColumns_{};
};

/// A span of a row that starts inside it is walked from this many columns before it, where the previous result may have
/// had any level. The levels that it allows come to one wherever the two middle ranks of a window are equal, or all the
/// levels allowed lie below the lower rank or above the higher; where they have not by the span, the row is walked from
/// its start.
constexpr int kColumnsToSettle = 16;

/// The column of the first window of the walk to a span, if it does not start at the row's start.
int GetStartOfWalk(const SPixelSelection::SSpan& span)
{
    return span.first > kColumnsToSettle ? span.first - kColumnsToSettle : 0;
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
std::optional<SWalk> WalkRow(unsigned char* row, const CColumnCounts& columns, int windowWidth, int rank,
                             SPixelSelection::SSpan span, int start, int lowest, int highest)
{
    const auto [first, end] = span; // not read again through the row's bytes
    CMiddleRanks ranks(columns, windowWidth, rank, start);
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
        return std::nullopt;
    for (int x = first; x < end; ++x)
    {
        if (x > start)
            ranks.MoveRight(x);
        const auto [low, high] = ranks.Find();
        level = std::clamp(level, low, high);
        row[x] = static_cast<unsigned char>(level);
    }
    return SWalk{end, level};
}

/// The results of the spans of one row of the image, y. Each depends on the previous one, yet as a rule only the few
/// columns before a span decide its first.
void FilterSpans(unsigned char* row, CColumnCounts& columns, int windowWidth, int rank,
                 const std::vector<SPixelSelection::SSpan>& spans, int y)
{
    constexpr int kAnyLevel = std::numeric_limits<unsigned char>::max();
    SWalk walk;
    for (const auto& span : spans)
    {
        std::optional<SWalk> next;
        if (const int start = GetStartOfWalk(span); start > walk.end)
            next = WalkRow(row, columns, windowWidth, rank, span, start, 0, kAnyLevel);
        if (!next)
        {
            // The columns between the spans are needed, in this row and as a rule in the next ones too.
            if (walk.end < GetStartOfWalk(span) && !columns.CountsAllColumns())
                columns.CountAllColumns(y);
            next = WalkRow(row, columns, windowWidth, rank, span, walk.end, walk.level, walk.level);
        }
        walk = *next;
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

} // namespace

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source) const
{
    destination.resize(source.size());
    Filter(source.data(), source.width(), source.height(), destination.begin(), rows_, columns_);
}

void CMedianFilter::Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection) const
{
    destination.resize(source.width(), source.height(), 0);
    FilterRows(source.data(), source.width(), source.height(), destination.begin(), {rows_, columns_}, selection);
}

void CMedianFilter::Filter(const unsigned char* source, int width, int height, unsigned char* destination, int rows,
                           int columns)
{
    FilterRows(source, width, height, destination, {rows, columns}, {0, height, {{0, width}}});
}

void CMedianFilter::FilterRows(const unsigned char* source, int width, int height, unsigned char* destination,
                               const SWindow& window, const SPixelSelection& selection)
{
    const auto padded = PadImage({source, width, height}, window.rows, window.columns);
    const vigra::Size2D paddedWindow(padded.size().x - width + 1, padded.size().y - height + 1);
    const int rank = window.rows * window.columns / 2;
    const int firstRow = std::clamp(selection.firstRow, 0, height);
    const int endRow = std::clamp(selection.endRow, 0, height);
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
            FilterRowOfLargeWindow(row.data(), width, padded[y], padded.width(), paddedWindow, rank);
            for (const auto& span : spans)
                std::copy(row.begin() + span.first, row.begin() + span.end, destination + span.first);
        }
        return;
    }
    if (firstRow >= endRow)
        return;
    CColumnCounts counts(padded, paddedWindow.y, firstRow, GetCountedColumns(spans, paddedWindow.x));
    for (int y = firstRow; y < endRow; ++y, destination += width)
    {
        if (y > firstRow)
            counts.MoveDown(y - 1);
        FilterSpans(destination, counts, paddedWindow.x, rank, spans, y);
    }
}

GreyImage CMedianFilter::PadImage(const GreyView& image, int rows, int columns)
{
    return PadForWindow(image, columns / 2, rows / 2);
}

} // namespace Velnor::ImageFilter
