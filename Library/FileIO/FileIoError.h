/*
 * Gives file failures their own exception type, with CBasicException's constructors.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::FileIO
{

class CFileIoError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::FileIO
