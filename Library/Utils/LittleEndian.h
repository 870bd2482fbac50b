#pragma once

#include <cstdint>
#include <cstdio>

// Write errors show in the stream's error flag, which the caller tests once at the end.
namespace Velnor::Utils
{

inline void WriteUInt16LE(std::uint16_t value, std::FILE* file)
{
    std::fputc(value & 0xFF, file);
    std::fputc(value >> 8, file);
}

inline void WriteUInt32LE(std::uint32_t value, std::FILE* file)
{
    WriteUInt16LE(static_cast<std::uint16_t>(value & 0xFFFF), file);
    WriteUInt16LE(static_cast<std::uint16_t>(value >> 16), file);
}

} // namespace Velnor::Utils
