#pragma once

#include <Velnor/Records.hpp>

namespace Velnor::Template
{

/// Compares the middle rotation of the template with fewer rotations (of equal ones, `a`) with all those of the other.
///
/// The score is 8 times the product of the four planes' fractional Hamming distances over the cells that are usable
/// in both. Each template must hold the bytes that its header announces. Allocates nothing.
/// @return `result.valid`: false, with the default result, if a rotation count is unknown or no cell is usable in both
/// @throws CTemplateError if a template is null
bool CompareTemplateData(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result);

/// The two paths of CompareTemplateData, which give identical results. The first needs g_cpuHasPopcnt.
bool CompareWithInstruction(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result);
bool CompareWithTable(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result);

} // namespace Velnor::Template
