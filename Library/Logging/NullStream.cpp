/*
 * Defines the shared log stream, created during static initialisation.
 */
#include "Logging/NullStream.h"

namespace Velnor::Logging
{

const std::unique_ptr<CBaseStream> g_logStream = std::make_unique<CNullStream>();

} // namespace Velnor::Logging
