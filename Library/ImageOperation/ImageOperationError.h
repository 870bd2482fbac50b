/*
 * Gives image operations their own exception type, constructed like its base.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::ImageOperation
{

class CImageOperationError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::ImageOperation
