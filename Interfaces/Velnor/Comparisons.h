#pragma once

#include <Velnor/Velnor.hpp>

#include <omp.h>

namespace VELImpl
{

/// The one setting of the library: the OpenMP runtime's maximum, read anew for each search.
inline int GetNumComparisonThreads()
{
    return omp_get_max_threads();
}

/// Runs compare(0) ... compare(count - 1), which must not throw, on a team of threads. True if all return true.
/// Close pairs take longer than others, so the comparisons are handed out one at a time.
template <typename Compare>
bool AllInParallel(int count, int threads, const Compare& compare)
{
    static_assert(noexcept(compare(0)), "no exception may leave an OpenMP region");
    if (count <= 0)
        return true;

    int numFailures = 0;
    omp_set_num_threads(threads);
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : numFailures)
    for (int i = 0; i < count; ++i)
        numFailures += compare(i) ? 0 : 1;
    return numFailures == 0;
}

/// The result is either complete and valid, or the default one; a null template gives the latter.
bool CompareTemplateBuffers(VEL::SComparisonResult& result, const unsigned char* first,
                            const unsigned char* second) noexcept;

bool CompareTemplatePair(VEL::SComparisonResult& result, const VEL::CEnrolTemplate& enrol,
                         const VEL::CMatchTemplate& match) noexcept;

bool CompareTemplatesParallel(VEL::CComparisonResultContainer& results, const VEL::CEnrolTemplateContainer& enrols,
                              const VEL::CMatchTemplate& match, int threads);

} // namespace VELImpl
