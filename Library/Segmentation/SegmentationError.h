/*
 * Gives segmentation errors a type of their own that callers can catch.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::Segmentation
{

class CSegmentationError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::Segmentation
