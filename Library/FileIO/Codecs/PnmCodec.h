#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// Grey and colour PNM files, as text (P2, P3) or binary (P5, P6). Samples are not scaled to the file's maximum.
namespace Velnor::FileIO
{

bool IsPnm(const Bytes& start);

/// Reads the samples from the file as they come, and no more of it than the image that its header declares may need.
std::optional<SDecodedImage> DecodePnm(const SInputFile& input);

} // namespace Velnor::FileIO
