// Hosts allocate the C records themselves, some from other languages, so their layout must never change.

#include <Velnor/Velnor.h>

#include <cstddef>
#include <limits>

// The byte counts below all rest on these two sizes.
static_assert(sizeof(int) == 4 && std::numeric_limits<double>::is_iec559);

// Four ints and a pointer: 24 bytes where pointers have eight bytes, 20 where they have four.
static_assert(sizeof(VEL_Image) == 16 + sizeof(void*));
static_assert(offsetof(VEL_Image, captureDevice) == 0);
static_assert(offsetof(VEL_Image, imageType) == 4);
static_assert(offsetof(VEL_Image, width) == 8);
static_assert(offsetof(VEL_Image, height) == 12);
static_assert(offsetof(VEL_Image, data) == 16);

static_assert(sizeof(VEL_Template) == sizeof(void*));

// One byte for found, a gap of three, six ints up to 28, a gap of four, then the double from 32 to
// 40.
static_assert(sizeof(VEL_SegResult) == 40);
static_assert(offsetof(VEL_SegResult, found) == 0 && sizeof(VEL_SegResult::found) == 1);
static_assert(offsetof(VEL_SegResult, pupilX) == 4);
static_assert(offsetof(VEL_SegResult, pupilY) == 8);
static_assert(offsetof(VEL_SegResult, pupilRadius) == 12);
static_assert(offsetof(VEL_SegResult, irisX) == 16);
static_assert(offsetof(VEL_SegResult, irisY) == 20);
static_assert(offsetof(VEL_SegResult, irisRadius) == 24);
// A compiler that aligned doubles to four bytes would put this at 28 and stop here.
static_assert(offsetof(VEL_SegResult, irisAreaPercentage) == 32);

static_assert(sizeof(VEL_ComparisonResult) == 16);
// CompareIntoCResult fills the record by position, so this order matters inside the library too.
static_assert(offsetof(VEL_ComparisonResult, maskedPercentage) == 0);
static_assert(offsetof(VEL_ComparisonResult, score) == 8);

static_assert(sizeof(VEL_QualityMetric) == 24);
static_assert(offsetof(VEL_QualityMetric, focus) == 0);
static_assert(offsetof(VEL_QualityMetric, contrast) == 8);
static_assert(offsetof(VEL_QualityMetric, entropy) == 16);
