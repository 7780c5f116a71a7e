// The business server's service library as the client sees it: its name, and the registration of
// its proxies and remote types, which the entry point performs at start-up and undoes at exit.
#pragma once

#include "tradeshell/remote/Export.h"

#include <string_view>

namespace tradeshell::remote {

inline constexpr std::string_view kBusinessLibraryName = "BusinessServerLibrary";

// Registers TClientLoginService_Proxy, TDataService_Proxy and TFileService_Proxy under their
// interface ids, and TClientLoginRcd, TManagerLoginRcd and TStringArray as remote types.
TS_REMOTE_API void RegisterBusinessServices();
TS_REMOTE_API void UnregisterBusinessServices();

} // namespace tradeshell::remote
