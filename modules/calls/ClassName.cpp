#include "ClassName.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace tradeshell {

std::string DemangledName(const char* mangled)
{
    if (!mangled) return {};
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : mangled;
    std::free(name);
    return result;
}

std::string ModuleClassName(const void* object)
{
    if (!object) return {};
    // Itanium C++ ABI: the object starts with its vtable pointer, and the slot before the first
    // virtual function holds the std::type_info pointer, which is null under -fno-rtti.
    const void* const* vtable = *static_cast<const void* const* const*>(object);
    const auto* type = static_cast<const std::type_info*>(vtable[-1]);
    if (type) return DemangledName(type->name());
    Dl_info info{};
    if (dladdr(vtable, &info) != 0 && info.dli_fname && *info.dli_fname) {
        const char* slash = std::strrchr(info.dli_fname, '/');
        return slash ? slash + 1 : info.dli_fname;
    }
    return "?";
}

} // namespace tradeshell
