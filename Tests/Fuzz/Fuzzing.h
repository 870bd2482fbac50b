#pragma once

#include "Support/ObjectBytes.h"
#include "Support/TemporaryFolder.h"

#include <Velnor/Velnor.h>
#include <Velnor/Velnor.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

/// A broken promise is a finding, like a crash.
#define REQUIRE(condition) Require(condition, #condition)

inline void Require(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

inline bool IsOneOf(int code, std::initializer_list<int> documented)
{
    return std::count(documented.begin(), documented.end(), code) > 0;
}

/// Counts the one exception that the object interface documents as a failure. Any other is a finding.
template <typename Request>
bool Succeeds(const Request& request)
{
    try
    {
        return request();
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
}

inline const CTemporaryFolder& GetFolder()
{
    static const CTemporaryFolder folder;
    return folder;
}
