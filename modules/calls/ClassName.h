// The class name of a module object for the shell's messages: the demangled C++ type name, read
// from the object's vtable without ever following a missing type record. An object of a library
// built without RTTI has none; it is named by the file name of the library that holds its vtable.
#pragma once

#include <string>

namespace tradeshell {

// object is a polymorphic object (any interface pointer of it). Empty for nullptr.
std::string ModuleClassName(const void* object);

// The demangled form of a mangled type name; the name itself when it does not demangle.
std::string DemangledName(const char* mangled);

} // namespace tradeshell
