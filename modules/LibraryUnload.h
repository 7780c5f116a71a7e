// Unloading a shared library that was opened with dlopen.
#pragma once

namespace tradeshell {

// dlclose. In a leak-checking build, what the writable data of every library the call unmaps held
// stays reachable for the leak check: the program never unloads a module, so memory a module's
// globals keep for the process's life is no leak, though only tests unload it.
int UnloadLibrary(void* library);

} // namespace tradeshell
