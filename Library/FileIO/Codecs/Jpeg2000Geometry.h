#pragma once

#include "FileIO/Codecs/Jpeg2000Layout.h"

/// The grids of a tile as OpenJPEG lays them out: rounding as it rounds, on coordinates that may start anywhere.
namespace Velnor::FileIO::Jpeg2000Geometry
{

inline std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? (value + divisor - 1) / divisor : -(-value / divisor);
}

inline std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

inline std::int64_t CeilDivPow2(std::int64_t value, int exponent)
{
    return CeilDiv(value, std::int64_t{1} << exponent);
}

inline std::int64_t FloorDivPow2(std::int64_t value, int exponent)
{
    return FloorDiv(value, std::int64_t{1} << exponent);
}

inline SJpeg2000Area GetTileComponent(const SJpeg2000Area& tile, const SJpeg2000Component& component)
{
    return {CeilDiv(tile.x0, component.stepX), CeilDiv(tile.y0, component.stepY), CeilDiv(tile.x1, component.stepX),
            CeilDiv(tile.y1, component.stepY)};
}

/// Band 0 is the lowest resolution; then 1, 2, 3 for the horizontal, vertical and diagonal details of each level.
inline SJpeg2000Area GetBand(const SJpeg2000Area& area, int level, int band)
{
    if (band == 0)
        return {CeilDivPow2(area.x0, level), CeilDivPow2(area.y0, level), CeilDivPow2(area.x1, level),
                CeilDivPow2(area.y1, level)};
    const std::int64_t shiftX = (band & 1) << level;
    const std::int64_t shiftY = (band >> 1) << level;
    return {CeilDivPow2(area.x0 - shiftX, level + 1), CeilDivPow2(area.y0 - shiftY, level + 1),
            CeilDivPow2(area.x1 - shiftX, level + 1), CeilDivPow2(area.y1 - shiftY, level + 1)};
}

/// The precincts of one resolution of a tile-component, in a grid whose cells start at a multiple of their size.
struct SPrecinctGrid
{
    std::int64_t left;
    std::int64_t top;
    std::int64_t across;
    std::int64_t down;
};

inline SPrecinctGrid GetPrecinctGrid(const SJpeg2000Area& tileComponent, const SJpeg2000Coding& coding, int resolution)
{
    const auto area = GetBand(tileComponent, coding.numResolutions - 1 - resolution, 0);
    const int precinctWidth = coding.precinctWidths[resolution];
    const int precinctHeight = coding.precinctHeights[resolution];
    const auto left = FloorDivPow2(area.x0, precinctWidth) << precinctWidth;
    const auto top = FloorDivPow2(area.y0, precinctHeight) << precinctHeight;
    return {left, top, area.GetWidth() == 0 ? 0 : CeilDivPow2(area.x1, precinctWidth) - (left >> precinctWidth),
            area.GetHeight() == 0 ? 0 : CeilDivPow2(area.y1, precinctHeight) - (top >> precinctHeight)};
}

} // namespace Velnor::FileIO::Jpeg2000Geometry
