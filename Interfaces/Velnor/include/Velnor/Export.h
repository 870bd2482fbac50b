/** @file
 *  What the public headers need of the platform. Hosts include Velnor.h or Velnor.hpp instead.
 */
#ifndef VELNOR_EXPORT_H
#define VELNOR_EXPORT_H

#if defined(_WIN32) && defined(VELNOR_BUILDING)
#define VEL_API __declspec(dllexport)
#elif defined(_WIN32)
#define VEL_API __declspec(dllimport)
#else
#define VEL_API __attribute__((visibility("default")))
#endif

/* The C functions keep the C calling convention in a host that is compiled with another default. */
#ifdef _WIN32
#define VEL_CALL __cdecl
#else
#define VEL_CALL
#endif

/* Some 32-bit systems would place a double at a multiple of four bytes. */
#ifdef __GNUC__
#define VEL_ALIGNED_DOUBLE __attribute__((aligned(8))) double
#else
#define VEL_ALIGNED_DOUBLE double
#endif

#endif
