/*
 * Gives template failures their own exception type, with the base class's constructors.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::Template
{

class CTemplateError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::Template
