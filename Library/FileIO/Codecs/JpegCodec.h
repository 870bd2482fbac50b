#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// JPEG, through libjpeg.
namespace Velnor::FileIO
{

bool IsJpeg(const Bytes& start);
std::optional<SDecodedImage> DecodeJpeg(const Bytes& file);

} // namespace Velnor::FileIO
