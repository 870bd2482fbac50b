#pragma once

#include <boost/shared_array.hpp>

namespace Velnor::TemplateIO
{

using TemplateBytes = boost::shared_array<unsigned char>;

/// The file's template, four zeros for the empty template, or null if the file does not open or holds no template.
/// Bytes after the template are ignored.
/// @throws CTemplateIOError if the file is shorter than its header says
TemplateBytes ReadTemplateFile(const char* fileName);

/// Writes a template, or the four bytes of the empty template. False if it is neither, or the file does not open.
/// @throws CTemplateIOError if writing or closing fails
bool WriteTemplateFile(const unsigned char* data, const char* fileName);

} // namespace Velnor::TemplateIO
