#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// Grey and colour PNM files, as text (P2, P3) or binary (P5, P6). Samples are not scaled to the file's maximum.
namespace Velnor::FileIO
{

bool IsPnm(const Bytes& start);
std::optional<SDecodedImage> DecodePnm(const Bytes& file);

} // namespace Velnor::FileIO
