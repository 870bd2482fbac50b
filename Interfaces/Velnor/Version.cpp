#include <Velnor/Velnor.h>
#include <Velnor/Velnor.hpp>

const char* VEL::Config::GetVersion()
{
    return VELNOR_VERSION;
}

const char* VEL::Config::GetBuildDate()
{
    return __DATE__;
}

const char* VEL_GetVersion()
{
    return VEL::Config::GetVersion();
}

const char* VEL_GetBuildDate()
{
    return VEL::Config::GetBuildDate();
}
