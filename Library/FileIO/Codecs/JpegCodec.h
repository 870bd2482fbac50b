#pragma once

#include "FileIO/Codecs/DecodedImage.h"

// JPEG, through libjpeg.
namespace Velnor::FileIO
{

bool IsJpeg(const Bytes& start);

/// Reads from the file no more than the segments that libjpeg needs before the frame header, and after it no more
/// than the image that it declares may need.
/// @throws CFileIoError if more comes before the frame than an honest file has, or if arithmetic decoding would cost
///         more than an honest file of its size
std::optional<SDecodedImage> DecodeJpeg(const SInputFile& input);

} // namespace Velnor::FileIO
