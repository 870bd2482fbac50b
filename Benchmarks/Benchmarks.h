#pragma once

#include <Velnor/Velnor.h>

/// A benchmark that measures something other than it claims must not pass.
void Expect(int code, int expected = VEL_OK);

/// The resident memory now, in MB, from which GetPeakMemory measures the next peak.
double StartMeasuringMemory();
double GetPeakMemory();

void RegisterFileBenchmarks();
void RegisterCraftedBenchmarks();
