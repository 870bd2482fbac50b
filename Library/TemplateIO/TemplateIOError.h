#pragma once

#include "Utils/BasicException.h"

namespace Velnor::TemplateIO
{

class CTemplateIOError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::TemplateIO
