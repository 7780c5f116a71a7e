// A module library opened the way the shell opens one (dlopen with RTLD_NOW | RTLD_LOCAL), closed
// again when the object goes.
#pragma once

#include "modules/LibraryUnload.h"

#include <tradeshell/tradeshell.h>

#include <dlfcn.h>

#include <string>

namespace tradeshell::test {

class TModuleLibrary {
public:
    explicit TModuleLibrary(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle) m_error = dlerror();
    }
    ~TModuleLibrary()
    {
        if (m_handle) UnloadLibrary(m_handle);
    }
    TModuleLibrary(const TModuleLibrary&) = delete;
    TModuleLibrary& operator=(const TModuleLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }

    template <class Function>
    Function Symbol(const char* name) const
    {
        return m_handle ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
    }

    // What the library's InterfaceVersion answers; "(missing)" without the export.
    std::string Version() const
    {
        auto version = Symbol<TInterfaceVersionFunction>("InterfaceVersion");
        if (!version) return "(missing)";
        return Read([&](IStringSink* sink) { version(sink); });
    }

    // Runs InitModule or InitSysModule with the service; false without the export.
    bool Init(const char* exportName, IModuleService* service) const
    {
        auto init = Symbol<TInitModuleFunction>(exportName);
        if (!init) return false;
        int32_t reserved = 0;
        init(service, &reserved);
        return true;
    }

private:
    void* m_handle;
    std::string m_error;
};

} // namespace tradeshell::test
