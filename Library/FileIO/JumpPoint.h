#pragma once

#include <csetjmp>

namespace Velnor::FileIO
{

/// Runs calls of a C codec whose error handler jumps to `target`; false if it did.
/// The jump leaves `calls` without unwinding, so `calls` must hold no object with a destructor.
template <typename Calls>
bool RunWithJumpPoint(std::jmp_buf& target, const Calls& calls)
{
    if (setjmp(target) != 0)
        return false;
    calls();
    return true;
}

} // namespace Velnor::FileIO
