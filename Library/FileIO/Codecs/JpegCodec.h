#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// JPEG, through libjpeg.
namespace Velnor::FileIO
{

bool IsJpeg(const Bytes& start);

/// The most bytes that a file with this start needs, from the size its frame declares; a file with trailing data
/// needs no more. Without a frame in the start, the whole file.
std::int64_t GetMostJpegBytes(const Bytes& start);
std::optional<SDecodedImage> DecodeJpeg(const Bytes& file);

} // namespace Velnor::FileIO
