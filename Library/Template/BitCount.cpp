/*
 * Decides from the processor's vendor and feature bits whether its bit-counting instruction may be
 * used; any other vendor than the two named here counts as lacking it.
 */
#include "Template/BitCount.h"

#include "Template/Processor.h"

namespace Velnor::Template
{
namespace
{

constexpr const char* kIntel = "GenuineIntel";
constexpr const char* kAmd = "AuthenticAMD";

// In ECX of identification leaf 1.
constexpr unsigned kSse42Bit = 1U << 20;
constexpr unsigned kPopcntBit = 1U << 23;

} // namespace

std::string GetCpuVendor()
{
    const auto registers = ReadCpuIdentification(0);
    std::string vendor;
    // The text lies in EBX, EDX, ECX in this order, lowest byte first: "Genu", "ineI", "ntel".
    for (const unsigned word : {registers.ebx, registers.edx, registers.ecx})
        for (int shift = 0; shift < 32; shift += 8)
            vendor += static_cast<char>((word >> shift) & 0xFF);
    return vendor;
}

bool CpuHasPopcnt()
{
    const auto has = [](unsigned bits) { return (ReadCpuIdentification(1).ecx & bits) == bits; };
    const auto vendor = GetCpuVendor();
    return (vendor == kIntel && has(kSse42Bit | kPopcntBit)) || (vendor == kAmd && has(kPopcntBit));
}

const bool g_cpuHasPopcnt = CpuHasPopcnt();

} // namespace Velnor::Template
