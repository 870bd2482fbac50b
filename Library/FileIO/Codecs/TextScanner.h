#pragma once

#include "FileIO/Codecs/DecodedImage.h"

namespace Velnor::FileIO
{

/// Reads the blank-separated fields of the PNM and PGX formats. A comment runs from '#' to the end of its line.
/// It reads bytes in memory, or a file a block at a time, so that a file is never held whole.
class CTextScanner
{
public:
    explicit CTextScanner(const Bytes& bytes)
        : start_(bytes.data()), position_(bytes.data()), end_(bytes.data() + bytes.size())
    {}

    /// Reads from the file's position, and no further than `maxBytes` beyond it until told otherwise.
    CTextScanner(std::FILE* file, std::int64_t maxBytes);

    /// Passes over the text if it comes next.
    bool Accept(std::string_view text);

    /// Nothing if no decimal number below 2^31 comes next.
    std::optional<int> ReadNumber();

    /// Passes over the one blank that ends a header.
    bool EndHeader();

    /// The next byte, or -1 if there is none.
    int Peek() { return position_ != end_ || Fill(1) ? *position_ : -1; }

    /// Copies the next bytes; false if fewer remain.
    bool Read(unsigned char* bytes, std::size_t count);

    /// How many bytes have been passed over.
    std::int64_t GetNumPassed() const { return numBeforeStart_ + (position_ - start_); }

    /// Lets a scanner of a file read no further than `maxBytes` from where it began, also of a block already read.
    void LimitTo(std::int64_t maxBytes);

private:
    /// Makes at least `count` bytes ready, if so many remain; false if not.
    bool Fill(std::size_t count);
    void SkipBlanks();
    void SkipComment();

    const unsigned char* start_;
    const unsigned char* position_;
    const unsigned char* end_;
    std::FILE* file_ = nullptr;
    Bytes block_; ///< of a file: the bytes from start_ to end_
    std::int64_t numBeforeStart_ = 0;
    std::int64_t maxBytes_ = 0;
};

} // namespace Velnor::FileIO
