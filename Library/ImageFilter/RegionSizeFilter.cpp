#include "ImageFilter/RegionSizeFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Velnor::ImageFilter
{
namespace
{

/// Provisional labels of regions, numbered from 1, and which of them are one region. A label's parent is never
/// greater than the label, and a root is its own parent.
class CRegionUnion
{
public:
    unsigned Add()
    {
        parents_.push_back(static_cast<unsigned>(parents_.size()));
        return parents_.back();
    }

    /// Returns the root of both.
    unsigned Join(unsigned first, unsigned second)
    {
        first = FindRoot(first);
        second = FindRoot(second);
        if (first < second)
            std::swap(first, second);
        parents_[first] = second;
        return second;
    }

    /// After it, every label's parent is its root.
    void Flatten()
    {
        for (auto& parent : parents_)
            parent = parents_[parent];
    }

    unsigned GetRoot(unsigned label) const { return parents_[label]; } ///< once flattened
    std::size_t size() const { return parents_.size(); }

private:
    unsigned FindRoot(unsigned label)
    {
        while (parents_[label] != label)
            label = parents_[label] = parents_[parents_[label]];
        return label;
    }

    std::vector<unsigned> parents_{0}; // 0 is the background
};

/// A run of set pixels of a row: the columns from `begin` up to `end`.
struct SRun
{
    int begin;
    int end;
};

/// Up to 64 pixels of a row as bits, the first in bit 0.
std::uint64_t GetSetPixels(const bool* pixels, int count)
{
    constexpr int kBlockSize = 16;
    std::uint64_t bits = 0;
    int i = 0;
    for (; i + kBlockSize <= count; i += kBlockSize)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const auto isClear = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
        bits |= static_cast<std::uint64_t>(~isClear & 0xFFFFU) << i;
    }
    for (; i < count; ++i)
        bits |= static_cast<std::uint64_t>(pixels[i]) << i;
    return bits;
}

/// Replaces `runs` by those of the row, from left to right. It reads the whole row first.
void FindRuns(std::vector<SRun>& runs, const bool* row, int width)
{
    // The row is read 64 pixels at a time, and the columns at which it changes from clear to set or back are the ends
    // of the runs: a noisy row has runs of any length, whose ends a search pixel by pixel would mostly mispredict.
    constexpr int kWordSize = 64;
    runs.clear();
    std::uint64_t isSetBefore = 0; // the pixel before the word
    int begin = 0;
    for (int first = 0; first < width; first += kWordSize)
    {
        const int count = std::min(kWordSize, width - first);
        const std::uint64_t isSet = GetSetPixels(row + first, count);
        std::uint64_t changes = isSet ^ (isSet << 1 | isSetBefore);
        if (count < kWordSize)
            changes &= (std::uint64_t{1} << count) - 1; // not the column after the row
        isSetBefore = isSet >> (count - 1) & 1U;
        for (; changes != 0; changes &= changes - 1)
        {
            const int column = first + __builtin_ctzll(changes);
            if (row[column])
                begin = column;
            else
                runs.push_back({begin, column});
        }
    }
    if (isSetBefore != 0)
        runs.push_back({begin, width});
}

/// Gives the runs of a row their provisional labels, appended to `labels` after those of the row above, which start at
/// `aboveFirst`: a run that touches runs above, eight-connected, takes their label and joins their regions, another
/// starts a region. Adds the pixels of each run to `sizes` at its label.
void LabelRuns(std::vector<unsigned>& labels, std::vector<unsigned>& sizes, CRegionUnion& regions,
               const std::vector<SRun>& runs, const std::vector<SRun>& above, std::size_t aboveFirst)
{
    std::size_t touching = 0;
    for (const auto& run : runs)
    {
        // A run above touches this one if it ends after the column before it and begins before the column after it.
        // Both rows go from left to right, so the first run above that may touch never moves back.
        while (touching < above.size() && above[touching].end < run.begin)
            ++touching;
        unsigned label = 0;
        for (std::size_t other = touching; other < above.size() && above[other].begin <= run.end; ++other)
        {
            const unsigned otherLabel = labels[aboveFirst + other];
            label = label == 0 ? otherLabel : regions.Join(label, otherLabel);
        }
        if (label == 0)
        {
            label = regions.Add();
            sizes.push_back(0);
        }
        labels.push_back(label);
        sizes[label] += static_cast<unsigned>(run.end - run.begin);
    }
}

} // namespace

void CRegionSizeFilter::Apply(BinaryImage& destination, const BinaryImage& source) const
{
    // Only the sizes of the regions decide, so any numbering of them will do. Runs of set pixels are labelled, not
    // pixels: bright parts of an image are mostly long runs. A label of 4 bytes a run, at most 2 bytes a pixel.
    const int width = source.width();
    std::vector<SRun> runs;
    std::vector<SRun> above;
    std::vector<unsigned> labels;
    std::vector<unsigned> sizes{0}; // at the provisional labels
    CRegionUnion regions;
    for (int y = 0; y < source.height(); ++y)
    {
        const std::size_t aboveFirst = labels.size() - above.size();
        FindRuns(runs, source[y], width);
        LabelRuns(labels, sizes, regions, runs, above, aboveFirst);
        std::swap(runs, above);
    }
    regions.Flatten();

    std::vector<unsigned> rootSizes(regions.size());
    for (std::size_t label = 1; label < regions.size(); ++label)
        rootSizes[regions.GetRoot(static_cast<unsigned>(label))] += sizes[label];
    std::vector<char> isKept(regions.size());
    for (std::size_t root = 1; root < regions.size(); ++root)
    {
        const std::int64_t size = rootSizes[root];
        isKept[root] = size > minimum_ && size < maximum_;
    }

    // The runs are found again, each before its row is written, so that the destination may be the source.
    if (destination.size() != source.size())
        destination.resize(source.size());
    auto label = labels.begin();
    for (int y = 0; y < source.height(); ++y)
    {
        FindRuns(runs, source[y], width);
        bool* const row = destination[y];
        std::fill_n(row, width, false);
        for (const auto& run : runs)
            std::fill(row + run.begin, row + run.end, isKept[regions.GetRoot(*label++)] != 0);
    }
}

} // namespace Velnor::ImageFilter
