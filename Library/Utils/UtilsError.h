/*
 * Gives failures in Utils their own exception type, constructed like CBasicException.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::Utils
{

class CUtilsError : public CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::Utils
