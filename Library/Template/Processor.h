#pragma once

// What the matching knows about particular processors. The AVX2 forms of the image work are chosen in
// Utils/WideRegisters.h.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VELNOR_IS_X86 1
/// Compiles a function, and all that it calls, for processors that have the bit-count instruction.
#define VELNOR_WITH_POPCNT __attribute__((target("popcnt"), flatten))
#else
#define VELNOR_IS_X86 0
#define VELNOR_WITH_POPCNT
#endif

namespace Velnor::Template
{

struct SCpuIdentification
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
};

/// All zero on a processor that is not x86, or does not have the leaf.
inline SCpuIdentification ReadCpuIdentification([[maybe_unused]] unsigned leaf)
{
    SCpuIdentification registers;
#if VELNOR_IS_X86
    __get_cpuid(leaf, &registers.eax, &registers.ebx, &registers.ecx, &registers.edx);
#endif
    return registers;
}

/// Becomes the bit-count instruction inside a function marked VELNOR_WITH_POPCNT.
struct SInstructionBitCount
{
    static int Count(std::uint64_t word) { return __builtin_popcountll(word); }
};

} // namespace Velnor::Template
