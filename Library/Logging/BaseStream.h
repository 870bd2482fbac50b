#pragma once

#include <cstdint>

namespace Velnor::Logging
{

/// The interface of a logging stream.
class CBaseStream
{
public:
    virtual ~CBaseStream() = default;

    virtual CBaseStream& Insert(std::int32_t value) = 0;
    virtual CBaseStream& Insert(std::uint32_t /*value*/) { return *this; }
    virtual CBaseStream& Insert(float value) = 0;
};

} // namespace Velnor::Logging
