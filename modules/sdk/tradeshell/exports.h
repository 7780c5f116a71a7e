// What a module library exports, looked up by name with dlsym:
//   InterfaceVersion  always; must answer kInterfaceVersion exactly
//   InitModule        listed modules and plug-ins
//   InitSysModule     the system module (SysModule.so)
//   GetIMPubInter     the IM plug-in only
// The initialisers run on the GUI thread; inside them the library registers its module objects with
// IModuleService::RegisterModule and may keep the service for later calls. The 32-bit value is
// reserved (0) and ignored after the call.
#pragma once

#include "base.h"

namespace tradeshell {

class IModuleService;
class IIMPubInter;

// The version of the module interface this SDK describes.
inline constexpr const char* kInterfaceVersion = "3.0.1";

using TInterfaceVersionFunction = void (*)(IStringSink* result);
using TInitModuleFunction = void (*)(IModuleService* service, int32_t* reserved);
using TGetIMPubInterFunction = void (*)(IIMPubInter** result);

} // namespace tradeshell

// Marks a function as exported from a library built with hidden symbols.
#define TRADESHELL_EXPORT extern "C" __attribute__((visibility("default")))

// The exports, declared so that a definition with the wrong signature does not compile. A library
// defines the ones it needs.
TRADESHELL_EXPORT void InterfaceVersion(tradeshell::IStringSink* result);
TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t* reserved);
TRADESHELL_EXPORT void InitSysModule(tradeshell::IModuleService* service, int32_t* reserved);
TRADESHELL_EXPORT void GetIMPubInter(tradeshell::IIMPubInter** result);

// In exactly one source file of a module library:
//     TRADESHELL_MODULE_VERSION()
//     TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t* reserved) { ... }
#define TRADESHELL_MODULE_VERSION()                                                               \
    TRADESHELL_EXPORT void InterfaceVersion(tradeshell::IStringSink* result)                      \
    {                                                                                             \
        if (result)                                                                               \
            result->SetText(tradeshell::kInterfaceVersion,                                        \
                            int32_t(__builtin_strlen(tradeshell::kInterfaceVersion)));            \
    }
