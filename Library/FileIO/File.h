#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace Velnor::FileIO
{

struct SFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FilePtr = std::unique_ptr<std::FILE, SFileCloser>;

/// Null if the file does not open.
FilePtr OpenFile(const std::string& fileName, const char* mode);

/// Closes a file that was written. False if any write failed; a full disk may show only now.
bool FinishWriting(FilePtr file);

/// The text after the last dot, also one in a folder's name; empty if there is none.
std::string GetFileExtension(const std::string& fileName);

/// Changes A to Z only, whatever the host's locale.
std::string ToLowerCase(std::string text);

template <typename Value>
struct SExtension
{
    const char* lowerCase;
    Value value;
};

/// What a table says of an extension in any case.
template <typename Value, std::size_t Size>
Value LookUpExtension(const SExtension<Value> (&table)[Size], const std::string& extension, Value otherwise)
{
    const auto lowerCase = ToLowerCase(extension);
    for (const auto& entry : table)
        if (lowerCase == entry.lowerCase)
            return entry.value;
    return otherwise;
}

} // namespace Velnor::FileIO
