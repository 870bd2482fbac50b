#pragma once

#include "FileIO/Codecs/DecodedImage.h"

namespace Velnor::FileIO
{

/// Reads the blank-separated fields of the PNM and PGX formats. A comment runs from '#' to the end of its line.
class CTextScanner
{
public:
    explicit CTextScanner(const Bytes& file) : position_(file.data()), end_(file.data() + file.size()) {}

    /// Passes over the text if it comes next.
    bool Accept(std::string_view text);

    /// Nothing if no decimal number below 2^31 comes next.
    std::optional<int> ReadNumber();

    /// Passes over the one blank that ends a header.
    bool EndHeader();

    const unsigned char* GetPosition() const { return position_; }
    std::int64_t GetNumRemaining() const { return end_ - position_; }

private:
    void SkipBlanks();
    void SkipComment();

    const unsigned char* position_;
    const unsigned char* end_;
};

} // namespace Velnor::FileIO
