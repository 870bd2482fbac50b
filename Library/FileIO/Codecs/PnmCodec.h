#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// Grey and colour PNM files, as text (P2, P3) or binary (P5, P6). Samples of a maximum below 255 are scaled to 0 to
// 255, as other programs read them.
namespace Velnor::FileIO
{

bool IsPnm(const Bytes& start);

/// Reads the samples from the file as they come, and no more of it than the image that its header declares may need.
std::optional<SDecodedImage> DecodePnm(const SInputFile& input);

} // namespace Velnor::FileIO
