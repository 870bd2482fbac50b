#pragma once

#include "FileIO/Codecs/DecodedImage.h"
#include "Utils/ImageTypes.h"

#include <cstdio>

// JPEG 2000, as a JP2 file or a bare code stream, through OpenJPEG.
namespace Velnor::FileIO
{

bool IsJpeg2000(const Bytes& start);
/// Refuses a file whose headers claim more than an honest file of its size could cost, before decoding anything.
std::optional<SDecodedImage> DecodeJpeg2000(const SInputFile& input);

/// Writes a JP2 file of about `rate` times the size of the pixels. False if encoding or writing fails.
bool EncodeJp2(std::FILE* file, const GreyView& image, double rate);

} // namespace Velnor::FileIO
