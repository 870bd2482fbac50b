#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Velnor::Template
{

/// The twelve characters of the processor's vendor identification.
std::string GetCpuVendor();

/// Whether the processor is known to count bits with one instruction.
bool CpuHasPopcnt();

/// CpuHasPopcnt, asked once when the library is loaded.
extern const bool g_cpuHasPopcnt;

/// Counts bits on any processor.
struct STableBitCount
{
    static constexpr auto kBitsOfByte = [] {
        std::array<std::uint8_t, 256> table{};
        for (std::size_t byte = 1; byte < table.size(); ++byte)
            table[byte] = static_cast<std::uint8_t>(table[byte / 2] + byte % 2);
        return table;
    }();

    static int Count(std::uint64_t word)
    {
        int count = 0;
        for (int shift = 0; shift < 64; shift += 8)
            count += kBitsOfByte[(word >> shift) & 0xFF];
        return count;
    }
};

} // namespace Velnor::Template
