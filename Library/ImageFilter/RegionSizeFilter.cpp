#include "ImageFilter/RegionSizeFilter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Statistics/HistogramFunctor.h"

#include <vigra/labelimage.hxx>

namespace Velnor::ImageFilter
{

void CRegionSizeFilter::Apply(BinaryImage& destination, const BinaryImage& source) const
{
    constexpr bool kEightNeighbours = true;
    vigra::BasicImage<int> labels(source.size());
    const unsigned numRegions = vigra::labelImageWithBackground(vigra::srcImageRange(source), vigra::destImage(labels),
                                                                kEightNeighbours, false);

    std::vector<char> isKept(numRegions + 1); // by label; 0 is the background
    if (numRegions > 0)
    {
        Statistics::CHistogramFunctor<int> sizes(1, static_cast<int>(numRegions), numRegions);
        vigra::inspectImageIf(vigra::srcImageRange(labels), vigra::maskImage(source), sizes);
        std::transform(sizes.GetCounts().begin(), sizes.GetCounts().end(), isKept.begin() + 1,
                       [&](std::int64_t size) { return size > minimum_ && size < maximum_; });
    }
    Image::TransformPixels(destination, labels, [&](int label) { return isKept[label] != 0; });
}

} // namespace Velnor::ImageFilter
