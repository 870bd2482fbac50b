#pragma once

#include "Logging/BaseStream.h"

#include <memory>

namespace Velnor::Logging
{

/// Discards whatever it is given.
class CNullStream : public CBaseStream
{
public:
    CBaseStream& Insert(std::int32_t /*value*/) override { return *this; }
    CBaseStream& Insert(std::uint32_t /*value*/) override { return *this; }
    CBaseStream& Insert(float /*value*/) override { return *this; }
};

/// The library's one stream, which lives from load to unload. It is a null stream: nothing is logged.
extern const std::unique_ptr<CBaseStream> g_logStream;

} // namespace Velnor::Logging
