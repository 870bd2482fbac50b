#pragma once

#include "Utils/ImageTypes.h"

#include <cstdint>

namespace Velnor::FileIO
{

/// No file may claim more pixels than this.
constexpr std::int64_t kMaxFilePixels = std::int64_t{1} << 26;

/// The time that reading an image of so many samples may take, in nanoseconds on one core of the machine where the
/// readers' costs were measured: that of the costliest honest file of as many samples, and a second.
double GetMostReadingNs(double numSamples);

/// Every reader calls this on its header's size before it allocates anything.
/// @throws CFileIoError if a side is below 1 or there are too many pixels
void CheckClaimedSize(std::int64_t width, std::int64_t height);

/// Every writer calls this before it creates its file.
/// @throws CFileIoError if a side is below 1
void CheckSizeToWrite(const GreyView& image);

} // namespace Velnor::FileIO
