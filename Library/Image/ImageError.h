/*
 * Gives the image functions an exception type of their own.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::Image
{

class CImageError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::Image
