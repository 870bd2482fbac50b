#pragma once

#include <png.h>

// libpng's own handlers write to the host's standard error.
namespace Velnor::FileIO
{

[[noreturn]] inline void OnPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

inline void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

} // namespace Velnor::FileIO
