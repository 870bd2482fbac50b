/*
 * Scans text fields and raw samples through one window of ready bytes, start_ to end_, in which
 * position_ moves forward. For bytes in memory the window is the whole input; for a file it lies
 * in block_, and Fill moves it on when Peek runs out. numBeforeStart_ counts the file's bytes
 * ahead of the window, which keeps GetNumPassed and the limit maxBytes_ right across refills.
 */
#include "FileIO/Codecs/TextScanner.h"

#include <climits>

namespace Velnor::FileIO
{
namespace
{

constexpr std::size_t kBlockSize = 1 << 16;

bool IsBlank(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool IsDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

} // namespace

CTextScanner::CTextScanner(std::FILE* file, std::int64_t maxBytes)
    : start_(nullptr), position_(nullptr), end_(nullptr), file_(file), block_(kBlockSize), maxBytes_(maxBytes)
{
    start_ = position_ = end_ = block_.data();
}

bool CTextScanner::Accept(std::string_view text)
{
    SkipBlanks();
    // On a mismatch only the blanks are gone, so another text can be tried at the same place.
    if (!Fill(text.size()) || !std::equal(text.begin(), text.end(), position_))
        return false;
    position_ += text.size();
    return true;
}

std::optional<int> CTextScanner::ReadNumber()
{
    SkipBlanks();
    // As std::from_chars reads an int: perhaps a minus, then digits. Only "-0" is not negative.
    const bool hasMinus = Peek() == '-';
    position_ += hasMinus ? 1 : 0;
    if (!IsDigit(Peek()))
        return std::nullopt;
    std::int64_t number = 0;
    for (int byte = Peek(); IsDigit(byte); byte = Peek())
    {
        // Held at 2147483648, one above INT_MAX, so that a long run of digits cannot overflow 64
        // bits and still counts as too large.
        number = std::min<std::int64_t>(10 * number + (byte - '0'), std::int64_t{INT_MAX} + 1);
        ++position_;
    }
    if (number > INT_MAX || (hasMinus && number != 0))
        return std::nullopt;
    return static_cast<int>(number);
}

bool CTextScanner::EndHeader()
{
    // A comment may follow the last field directly, and its line end is then the one blank. No
    // more is passed, since the next byte may be a sample of value 10 or 32.
    SkipComment();
    if (!IsBlank(Peek()))
        return false;
    ++position_;
    return true;
}

void CTextScanner::LimitTo(std::int64_t maxBytes)
{
    maxBytes_ = maxBytes;
    // Cuts off what the block holds beyond the limit, but nothing before position_: in a full
    // first block with 15 bytes passed, a limit of 100 leaves 85 ready, one of 10 none.
    if (file_)
        end_ = start_ + std::clamp<std::int64_t>(maxBytes_ - numBeforeStart_, position_ - start_, end_ - start_);
}

bool CTextScanner::Read(unsigned char* bytes, std::size_t count)
{
    const auto numReady = std::min<std::size_t>(count, end_ - position_);
    bytes = std::copy_n(position_, numReady, bytes);
    position_ += numReady;
    count -= numReady;
    if (count == 0)
        return true;
    if (!file_ || static_cast<std::int64_t>(count) > maxBytes_ - GetNumPassed())
        return false;

    // The rest goes straight from the file, past the block.
    numBeforeStart_ = GetNumPassed();
    // GetNumPassed counts from start_, so it has to be asked before the window is emptied.
    start_ = position_ = end_ = block_.data();
    const auto numRead = std::fread(bytes, 1, count, file_);
    numBeforeStart_ += static_cast<std::int64_t>(numRead);
    return numRead == count;
}

bool CTextScanner::Fill(std::size_t count)
{
    const auto numReady = static_cast<std::size_t>(end_ - position_);
    if (numReady >= count || !file_)
        return numReady >= count;

    // What is left of the block moves to its start, and the file fills the rest, as far as it may be read.
    numBeforeStart_ = GetNumPassed();
    std::copy(position_, end_, block_.begin());
    const auto numAllowed = std::max<std::int64_t>(maxBytes_ - numBeforeStart_ - std::int64_t(numReady), 0);
    const auto numWanted = std::min<std::int64_t>(std::int64_t(block_.size() - numReady), numAllowed);
    const auto numRead = std::fread(&block_[numReady], 1, static_cast<std::size_t>(numWanted), file_);
    start_ = position_ = block_.data();
    end_ = start_ + numReady + numRead;
    return numReady + numRead >= count;
}

void CTextScanner::SkipBlanks()
{
    for (SkipComment(); IsBlank(Peek()); SkipComment())
        ++position_;
}

void CTextScanner::SkipComment()
{
    if (Peek() != '#')
        return;
    const auto isLineEnd = [](unsigned char byte) { return byte == '\n' || byte == '\r'; };
    // No line end before end_ means that the comment goes on in the next block. The line end
    // itself stays, as a blank for the caller.
    do
        position_ = std::find_if(position_, end_, isLineEnd);
    while (position_ == end_ && Fill(1));
}

} // namespace Velnor::FileIO
