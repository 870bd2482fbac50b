#pragma once

#include "FileIO/Codecs/DecodedImage.h"

namespace Velnor::FileIO
{

/// Walks the boxes and markers of a JP2 file or a bare code stream before OpenJPEG sees it. That library allocates
/// for all that a header claims, gigabytes for a file of some kilobytes, and makes up the tiles that are missing.
///
/// False for a file that is cut or malformed.
/// @throws CFileIoError for samples that are signed or deeper than 8 bits, for too many pixels, and for more tiles,
///         components or packets than the file can hold
bool CheckJpeg2000Layout(const Bytes& file, bool isCodeStream);

} // namespace Velnor::FileIO
