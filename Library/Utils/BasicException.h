#pragma once

#include <exception>
#include <string>

/// Throws a module's error with the file and line of this statement.
#define VELNOR_THROW(Error, message) throw Error(__FILE__, __LINE__, message)

namespace Velnor::Utils
{

/// Root of the library's errors. Each module derives a class of its own and throws it with VELNOR_THROW.
class CBasicException : public std::exception
{
public:
    CBasicException(const std::string& file, int line, std::string message);

    /// The place of the throw, then the message on a line of its own.
    const char* what() const noexcept override;

private:
    void BuildMessage(const std::string& file, int line);

    std::string message_;
};

} // namespace Velnor::Utils
