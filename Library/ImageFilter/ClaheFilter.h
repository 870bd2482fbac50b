#pragma once

#include "ImageFilter/PixelSelection.h"
#include "Utils/ImageTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velnor::ImageFilter
{

/// Contrast-limited adaptive histogram equalisation.
///
/// Each region of a grid gets an equalising grey map, and each pixel is mapped by interpolating between the four
/// regions around it. The levels 0 and 255 count as masked: they are neither counted nor changed.
class CClaheFilter
{
public:
    /// `clipFactor` limits a bin to that multiple of the mean count; 1 or less switches the filter off.
    CClaheFilter(int regionsAcross, int regionsDown, double clipFactor)
        : regionsAcross_(regionsAcross), regionsDown_(regionsDown), clipFactor_(clipFactor)
    {}

    /// @throws CImageFilterError, before any pixel is changed, unless there are 2 to 16 regions each way, they divide
    ///         the image evenly, and it has at least two unmasked grey levels
    void Apply(GreyImage& image);
    void Apply(GreyImage& destination, const GreyImage& source);
    /// The same for the selected pixels alone; the others keep the source's levels. The regions' maps are still those
    /// of the whole image, so these are the pixels that the whole image would give.
    void Apply(GreyImage& destination, const GreyImage& source, const SPixelSelection& selection);

private:
    static constexpr std::uint32_t kNumBins = 256;
    using Bins = std::array<std::uint32_t, kNumBins>;

    /// The grey maps, by level, of the four regions around a sub-block.
    struct SCornerMaps
    {
        const Bins& upperLeft;
        const Bins& upperRight;
        const Bins& lowerLeft;
        const Bins& lowerRight;
    };

    class CPackedInterpolation;

    void Enhance(GreyImage& image, const SPixelSelection& selection);
    /// The levels' counts of each region, row by row.
    std::vector<Bins> CountRegionLevels(const GreyImage& image) const;
    static Bins CountLevels(const GreyImage& image, const vigra::Rect2D& region);
    void FindGreyRange(const std::vector<Bins>& levelCounts);
    void MakeBinTable();
    void Equalise(GreyImage& image, const std::vector<Bins>& levelCounts, const SPixelSelection& selection) const;
    Bins MakeHistogram(const Bins& levelCounts) const;
    static void ClipAndRedistribute(Bins& histogram, std::uint32_t limit);
    static void SpreadRemainder(Bins& histogram, std::uint32_t limit, std::uint32_t excess);
    void MakeRegionMap(Bins& histogram, std::uint32_t numCounted) const;
    Bins MapLevels(const Bins& greyOfBin) const;
    void InterpolateSubBlock(GreyImage& image, const vigra::Rect2D& block, const SCornerMaps& maps,
                             const SPixelSelection& selection) const;

    int regionsAcross_;
    int regionsDown_;
    double clipFactor_;

    // Of the image in work, masked levels aside.
    int greyMin_ = 0;
    int greyMax_ = 0;
    Bins binOfGrey_{};
};

} // namespace Velnor::ImageFilter
