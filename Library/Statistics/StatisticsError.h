/*
 * Gives errors of the statistics classes a type to catch.
 */
#pragma once

#include "Utils/BasicException.h"

namespace Velnor::Statistics
{

class CStatisticsError : public Utils::CBasicException
{
public:
    using CBasicException::CBasicException;
};

} // namespace Velnor::Statistics
