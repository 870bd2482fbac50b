#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

/// Writes an 8-bit BMP of the pixels 1, 2, 3, 4 whose colour table claims `numColours` entries: 256 of grey, then
/// `numReds` of red, which no pixel names. The rest of the table is a hole of black, which takes no room on a disk.
inline void WriteColourTableBmp(const std::string& name, std::uint32_t numColours, std::uint32_t numReds)
{
    const std::uint32_t pixelsStart = 54 + 4 * numColours;
    std::vector<char> start{'B', 'M'};
    for (const std::uint32_t field :
         {pixelsStart + 4, 0u, pixelsStart, 40u, 4u, 1u, 0x080001u, 0u, 4u, 0u, 0u, numColours, 0u})
        for (int shift = 0; shift < 32; shift += 8)
            start.push_back(static_cast<char>(field >> shift));
    for (std::uint32_t index = 0; index < std::min(numColours, 256 + numReds); ++index)
    {
        const auto grey = static_cast<char>(index < 256 ? index : 0);
        start.insert(start.end(), {grey, grey, index < 256 ? grey : '\xFF', 0});
    }
    std::ofstream file(name, std::ios::binary);
    file.write(start.data(), static_cast<std::streamsize>(start.size()));
    file.seekp(pixelsStart);
    file.write("\1\2\3\4", 4);
}
