/*
 * Compares templates one to one or one against a gallery. Every comparison ends in
 * CompareTemplateBuffers, which works on the raw bytes, so the C functions and the template
 * objects give the same scores. A gallery search spreads the pairs over threads, and no exception
 * may leave a single comparison.
 */
#include "Comparisons.h"

#include "Boundary.h"
#include "Template/TemplateMatcher.h"
#include "TemplateObjects.h"

namespace VELImpl
{

bool CompareTemplateBuffers(VEL::SComparisonResult& result, const unsigned char* first,
                            const unsigned char* second) noexcept
{
    // Reset first, so that a null buffer leaves no values of an earlier comparison behind.
    result = {};
    return first && second &&
           ResultOr(false, [&] { return Velnor::Template::CompareTemplateData(first, second, result); });
}

bool CompareTemplatePair(VEL::SComparisonResult& result, const VEL::CEnrolTemplate& enrol,
                         const VEL::CMatchTemplate& match) noexcept
{
    return CompareTemplateBuffers(result, SAccess::GetImpl(enrol).GetBytes(), SAccess::GetImpl(match).GetBytes());
}

bool CompareTemplatesParallel(VEL::CComparisonResultContainer& results, const VEL::CEnrolTemplateContainer& enrols,
                              const VEL::CMatchTemplate& match, int threads)
{
    const auto& gallery = SAccess::GetImpl(enrols).elements_;
    auto& outcomes = SAccess::GetImpl(results).elements_;
    // Sized before the threads start. Each then writes only its own element, and no lock is
    // needed.
    outcomes.resize(gallery.size());
    return AllInParallel(enrols.size(), threads,
                         [&](int i) noexcept { return CompareTemplatePair(outcomes[i], gallery[i], match); });
}

} // namespace VELImpl

namespace VEL
{

bool CompareTemplates(SComparisonResult& result, const CEnrolTemplate& enrol, const CMatchTemplate& match)
{
    return VELImpl::CompareTemplatePair(result, enrol, match);
}

bool CompareTemplates(CComparisonResultContainer& results, const CEnrolTemplateContainer& enrols,
                      const CMatchTemplate& match)
{
    return VELImpl::CompareTemplatesParallel(results, enrols, match, VELImpl::GetNumComparisonThreads());
}

} // namespace VEL
