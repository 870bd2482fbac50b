/*
 * Gives the image filters an exception type of their own.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::ImageFilter
{

class CImageFilterError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::ImageFilter
