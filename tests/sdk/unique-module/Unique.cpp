// A module the shell refuses: its InterfaceVersion answers "3.0.0". It builds that text with
// std::to_string, whose digit table g++ binds as a unique symbol unless told otherwise.
#include <tradeshell/tradeshell.h>

#include <string>

namespace {
volatile int g_minor = 0; // read at run time, so the conversion is not folded away
}

TRADESHELL_EXPORT void InterfaceVersion(tradeshell::IStringSink* result)
{
    std::string version = "3.0." + std::to_string(g_minor);
    if (result) result->SetText(version.c_str(), int32_t(version.size()));
}

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* /*service*/, int32_t* /*reserved*/) {}
