#include "ImageFilter/RegionSizeFilter.h"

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

/// The provisional label of a set pixel: that of the set pixels before it that touch it, eight-connected, whose
/// regions it joins where they differ, or a new one.
unsigned LabelPixel(CRegionUnion& regions, const unsigned* row, const unsigned* above, int x, int width)
{
    unsigned label = 0;
    const auto meet = [&](unsigned other) {
        if (other != 0)
            label = label == 0 ? other : regions.Join(label, other);
    };
    if (x > 0)
    {
        meet(row[x - 1]);
        meet(above[x - 1]);
    }
    meet(above[x]);
    if (x + 1 < width)
        meet(above[x + 1]);
    return label == 0 ? regions.Add() : label;
}

/// Gives every pixel its provisional label, 0 if it is not set, row by row from the top.
void LabelRegions(vigra::BasicImage<unsigned>& labels, CRegionUnion& regions, const BinaryImage& source)
{
    const int width = source.width();
    const std::vector<unsigned> none(width);
    for (int y = 0; y < source.height(); ++y)
    {
        const bool* const row = source[y];
        unsigned* const out = labels[y];
        const unsigned* const above = y > 0 ? labels[y - 1] : none.data();
        std::fill_n(out, width, 0U);
        for (int x = static_cast<int>(std::find(row, row + width, true) - row); x < width; ++x)
            if (row[x])
                out[x] = LabelPixel(regions, out, above, x, width);
    }
}

} // namespace

void CRegionSizeFilter::Apply(BinaryImage& destination, const BinaryImage& source) const
{
    // Only the sizes of the regions decide, so any numbering of them will do. One label of 4 bytes a pixel: VIGRA's
    // labelling holds another of 8 bytes besides, three quarters of the memory of a pupil search.
    vigra::BasicImage<unsigned> labels(source.size());
    CRegionUnion regions;
    LabelRegions(labels, regions, source);
    regions.Flatten();

    std::vector<unsigned> sizes(regions.size()); // at the roots
    for (const unsigned label : labels)
        ++sizes[regions.GetRoot(label)];
    std::vector<char> isKept(regions.size());
    for (std::size_t root = 1; root < regions.size(); ++root)
    {
        const std::int64_t size = sizes[root];
        isKept[root] = size > minimum_ && size < maximum_;
    }
    destination.resize(source.size());
    std::transform(labels.begin(), labels.end(), destination.begin(),
                   [&](unsigned label) { return isKept[regions.GetRoot(label)] != 0; });
}

} // namespace Velnor::ImageFilter
