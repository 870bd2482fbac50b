/*
 * Opens and closes C files held by a FilePtr, and prepares file extensions for comparison.
 */
#include "FileIO/File.h"

namespace Velnor::FileIO
{

FilePtr OpenFile(const std::string& fileName, const char* mode)
{
    return FilePtr(std::fopen(fileName.c_str(), mode));
}

bool FinishWriting(FilePtr file)
{
    const bool allWritten = std::ferror(file.get()) == 0;
    // Closing flushes what is still buffered, so its result counts too; release() keeps the
    // deleter from closing the file a second time.
    return std::fclose(file.release()) == 0 && allWritten;
}

std::string GetFileExtension(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

std::string ToLowerCase(std::string text)
{
    for (char& letter : text)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    return text;
}

} // namespace Velnor::FileIO
