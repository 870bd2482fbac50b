#include "Utils/BasicException.h"

#include <utility>

namespace Velnor::Utils
{

CBasicException::CBasicException(const std::string& file, int line, std::string message) : message_(std::move(message))
{
    BuildMessage(file, line);
}

const char* CBasicException::what() const noexcept
{
    return message_.c_str();
}

void CBasicException::BuildMessage(const std::string& file, int line)
{
    message_ = "Exception in file \"" + file + "\" at line " + std::to_string(line) + ":\n\t" + message_;
}

} // namespace Velnor::Utils
