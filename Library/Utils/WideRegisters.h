#pragma once

// Functions that have a second form for processors with AVX2, chosen when the library runs. Not on Windows, whose
// compilers do not align the stack for the 32-byte registers that such a function may spill, nor on other processors.
#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>

/// Compiles a function, and all that it calls, for processors with AVX2. It leaves out FMA, whose single rounding of a
/// product and a sum would change results.
#define VELNOR_WITH_AVX2 __attribute__((target("avx2"), flatten))
/// Compiles a function for processors with AVX2, for one that takes or gives 32-byte vectors.
#define VELNOR_AVX2 __attribute__((target("avx2")))
#define VELNOR_HAS_AVX2_FORMS 1
#else
#define VELNOR_HAS_AVX2_FORMS 0
#endif

namespace Velnor::Utils
{

/// Whether the forms for AVX2 exist and the processor runs them.
inline bool HasAvx2()
{
#if VELNOR_HAS_AVX2_FORMS
    static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;
    return hasAvx2;
#else
    return false;
#endif
}

} // namespace Velnor::Utils
