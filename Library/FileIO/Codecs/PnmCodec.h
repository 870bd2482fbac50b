#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// Grey and colour PNM files, as text (P2, P3) or binary (P5, P6). Samples are not scaled to the file's maximum.
namespace Velnor::FileIO
{

bool IsPnm(const Bytes& start);

/// The most bytes that a file with this start needs: its header, and room for the samples that it declares.
std::int64_t GetMostPnmBytes(const Bytes& start);
std::optional<SDecodedImage> DecodePnm(const Bytes& file);

} // namespace Velnor::FileIO
