#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// PGX, the plain grey format of the JPEG 2000 conformance files: one line of text, then the samples.
namespace Velnor::FileIO
{

bool IsPgx(const Bytes& start);

/// The most bytes that a file with this start needs: its header, and its samples.
std::int64_t GetMostPgxBytes(const Bytes& start);
std::optional<SDecodedImage> DecodePgx(const Bytes& file);

} // namespace Velnor::FileIO
