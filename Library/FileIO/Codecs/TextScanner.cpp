#include "FileIO/Codecs/TextScanner.h"

#include <charconv>

namespace Velnor::FileIO
{
namespace
{

bool IsBlank(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

} // namespace

bool CTextScanner::Accept(std::string_view text)
{
    SkipBlanks();
    if (GetNumRemaining() < static_cast<std::int64_t>(text.size()) || !std::equal(text.begin(), text.end(), position_))
        return false;
    position_ += text.size();
    return true;
}

std::optional<int> CTextScanner::ReadNumber()
{
    SkipBlanks();
    const char* const first = reinterpret_cast<const char*>(position_);
    int number = 0;
    const auto [last, error] = std::from_chars(first, first + GetNumRemaining(), number);
    if (error != std::errc() || number < 0)
        return std::nullopt;
    position_ += last - first;
    return number;
}

bool CTextScanner::EndHeader()
{
    SkipComment();
    return position_ != end_ && IsBlank(*position_++);
}

void CTextScanner::SkipBlanks()
{
    for (SkipComment(); position_ != end_ && IsBlank(*position_); SkipComment())
        ++position_;
}

void CTextScanner::SkipComment()
{
    if (position_ != end_ && *position_ == '#')
        position_ = std::find_if(position_, end_, [](unsigned char byte) { return byte == '\n' || byte == '\r'; });
}

} // namespace Velnor::FileIO
